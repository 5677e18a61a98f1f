// gamehost: the native host of the game, run headless from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/api_command.h"
#include "app/command_line.h"
#include "app/console_command.h"
#include "app/exec_script.h"
#include "app/run_game.h"
#include "lua/class_registry.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto commandLine = app::ParseCommandLine(args, error);
    if (!commandLine) {
        std::fprintf(stderr, "gamehost: %s\n\n%s", error.c_str(), app::UsageText());
        return app::kExitBadInput;
    }
    lua::SetStrictMembers(commandLine->strictGlobals);
    switch (commandLine->command) {
        case app::CommandLine::Command::Help:
            std::fputs(app::UsageText(), stdout);
            return 0;
        case app::CommandLine::Command::Run:
            return app::RunGame(commandLine->run);
        case app::CommandLine::Command::Exec:
            return app::ExecScript(commandLine->exec);
        case app::CommandLine::Command::Console:
            return app::RunConsole(commandLine->console);
        case app::CommandLine::Command::Api:
            return app::PrintApiReference();
    }
    return 0;
}
