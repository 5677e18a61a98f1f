// gamehost-demo: the demo game played against local servers, on the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_game.h"
#include "demo_command.h"
#include "demo_options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = demo::ParseDemoOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "gamehost-demo: %s\n\n%s", error.c_str(), demo::DemoUsageText());
        return app::kExitBadInput;
    }
    if (options->help) {
        std::fputs(demo::DemoUsageText(), stdout);
        return 0;
    }
    return demo::RunDemo(*options);
}
