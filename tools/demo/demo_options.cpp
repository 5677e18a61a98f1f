/*
 * Binds each command-line option to a field of the caller's DemoOptions, so parsing writes
 * straight into it and an option that is not given keeps the default of its field. The view
 * options get one more check as a group, and the result of cli::Parse goes back to the caller
 * unchanged.
 */
#include "demo_options.h"

#include "cli/command_line_convention.h"

namespace demo {

std::optional<int> ParseDemoOptions(const std::vector<std::string>& args, DemoOptions& o, std::ostream& out,
                                    std::ostream& err) {
    CLI::App program(
        "Packs the demo content, starts the local servers and plays the update to the login screen,\n"
        "showing the player's windows and the download on the terminal.",
        "gamehost-demo");
    cli::SetUpProgram(program);
    program.add_option("--data", o.dataDir, "data folder (default: ~/.local/share/gamehost/demo)")
        ->type_name("DIR");
    app::AddNetworkOption(program, o.network);
    app::AddPromptAnswerOptions(program, o.answer);
    app::AddSecondsOption(program, o.seconds, "give up after S seconds");
    program
        .add_option("--audio-out", o.audioOut, "write the game's sound into FILE.wav instead of the device")
        ->type_name("FILE.wav");
    program.add_flag("--mute", o.mute, "play no sound");
    app::AddViewOptions(program, o.view);
    // CLI11 calls this after it has read the whole line, so the check sees the view options
    // together, in whatever order they came. The exception turns a bad combination into an
    // ordinary parse error.
    program.callback([&o] {
        std::string error;
        if (!app::CheckViewOptions(o.view, error)) throw CLI::ValidationError(error);
    });
    program.footer(
        "With --window the player presses the login button.\n\n"
        "The demo's own statuses: 0 when the login screen showed, the game's status when it quit, 1 when\n"
        "stopped by a signal before the login screen, 124 when the time limit passed before it.\n\n" +
        std::string(cli::kExitStatusTable));
    return cli::Parse(program, args, out, err);
}

}  // namespace demo
