#include <iostream>

#include "command_line.h"

int main(int argc, char** argv) {
    try {
        return pack::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "gamehost-pack: " << e.what() << "\n";
        return 1;
    }
}
