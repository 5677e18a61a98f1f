// gamehost: the native host of the game, run headless from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "app/api_command.h"
#include "app/command_line.h"
#include "app/console_command.h"
#include "app/exec_script.h"
#include "app/run_game.h"
#include "lua/class_registry.h"

// Parses the arguments, then hands over to one command whose return value becomes the process's
// exit status.
int main(int argc, char** argv) {
    app::CommandLine commandLine;
    // The program name at argv[0] is skipped. A status returned here ends the process before any
    // command starts; no status means that commandLine is ready to use.
    if (const auto status = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                  commandLine, std::cout, std::cerr))
        return *status;
    // Set before the dispatch, so the chosen command starts with the setting in force.
    lua::SetStrictMembers(commandLine.strictGlobals);
    switch (commandLine.command) {
        case app::CommandLine::Command::Run:
            return app::RunGame(commandLine.run);
        case app::CommandLine::Command::Exec:
            return app::ExecScript(commandLine.exec);
        case app::CommandLine::Command::Console:
            return app::RunConsole(commandLine.console);
        case app::CommandLine::Command::Api:
            return app::PrintApiReference();
    }
    return 0;
}
