// gamehost-demo: the demo game played against local servers, on the terminal.
#include <iostream>
#include <string>
#include <vector>

#include "demo_command.h"
#include "demo_options.h"

int main(int argc, char** argv) {
    demo::DemoOptions options;
    if (const auto status = demo::ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                                   std::cout, std::cerr))
        return *status;
    return demo::RunDemo(options);
}
