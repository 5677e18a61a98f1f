#include <iostream>

#include "audio/decode.h"
#include "command_line.h"

int main(int argc, char** argv) {
    audio::InstallClipReader();  // bundles' OGG, FLAC and MP3 clips read as clips everywhere
    try {
        return pack::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "gamehost-pack: " << e.what() << "\n";
        return 1;
    }
}
