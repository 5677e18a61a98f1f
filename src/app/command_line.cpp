/*
 * Builds the gamehost command line with CLI11 and turns the arguments into a filled CommandLine.
 * The functions for run, exec and console bind their options by reference to the caller's structs,
 * so parsing writes straight into them and they must live until parsing ends. Values that need a
 * check arrive as text in callbacks that throw CLI::ValidationError. Rules that span several
 * options of run or exec wait for that command's own callback, which runs once its options are in.
 * ParseCommandLine ties this together and records which command was given.
 */
#include "app/command_line.h"

#include <charconv>

#include "cli/command_line_convention.h"

namespace app {
namespace {

// The whole text has to be one number: "12" passes, while "12x" stops at the x and fails the end
// test. "-1" parses but fails the range test, and by then out already holds -1. Empty text and a
// number too large for long long come back as an error code and leave out as it was.
bool ParseNumber(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// The callback runs only when the option is given, so platform otherwise keeps the value it came
// with, Android in RunOptions.
void AddPlatformOption(CLI::App& command, engine::RuntimePlatform& platform) {
    command
        .add_option_function<std::string>(
            "--platform",
            [&platform](const std::string& v) {
                if (!engine::ParsePlatform(v, platform))
                    throw CLI::ValidationError("unknown platform \"" + v +
                                               "\" (android, ios, windows, webgl, editor)");
            },
            "android (default), ios, windows, webgl, editor")
        ->type_name("NAME");
}

// Taking the value as text lets ParseNumber turn down a negative count, which RunOptions uses to
// mean that no limit was given.
void AddFramesOption(CLI::App& command, long long& frames) {
    command
        .add_option_function<std::string>(
            "--frames",
            [&frames](const std::string& v) {
                if (!ParseNumber(v, frames))
                    throw CLI::ValidationError("--frames takes a whole number, not \"" + v + "\"");
            },
            "stop after N frames (default: until the game quits)")
        ->type_name("N");
}

// What the run needs beyond single options.
void CheckRun(const RunOptions& o) {
    // Both limits start at -1 for "not given" and 0 counts as given, so --frames 0 with --seconds
    // 5 is already a clash. The tests form a chain: the first one broken sets the message, and the
    // view options are looked at only when the earlier ones hold.
    std::string error;
    if (o.package.empty())
        error = "gamehost run needs an application package (a folder or a zip file)";
    else if (o.frames >= 0 && o.seconds >= 0)
        error = "--frames and --seconds exclude each other";
    else
        CheckViewOptions(o.view, error);
    // CheckViewOptions reports through error as well, so an empty text here means that the whole
    // chain passed.
    if (!error.empty()) throw CLI::ValidationError(error);
}

// run, exec and console pass in the same bool from CommandLine, so the setting lands in one place
// whichever of them carries the flag.
void AddStrictGlobalsFlag(CLI::App& command, bool& strictGlobals) {
    command.add_flag("--strict-globals", strictGlobals,
                     "reading an unknown member of a bound class is a Lua error naming it");
}

}  // namespace

// std::stod accepts a number followed by other text, so used has to match the full length: "1.5"
// uses 3 of 3 characters, "1.5s" only 3 of 4. It throws on text without a number and on a value
// out of range, and the catch turns both into false. After a false result out may already be
// overwritten, as "-2" stores -2 first.
bool ParseSeconds(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0;
    } catch (...) {
        return false;
    }
}

// Names match exactly, including case, and an unknown one leaves out untouched.
bool ParseNetwork(const std::string& name, engine::NetworkReachability& out) {
    using R = engine::NetworkReachability;
    if (name == "wifi")
        out = R::ReachableViaLocalAreaNetwork;
    else if (name == "carrier")
        out = R::ReachableViaCarrierDataNetwork;
    else if (name == "none")
        out = R::NotReachable;
    else
        return false;
    return true;
}

void AddNetworkOption(CLI::App& command, engine::NetworkReachability& network) {
    command
        .add_option_function<std::string>(
            "--network",
            [&network](const std::string& v) {
                if (!ParseNetwork(v, network))
                    throw CLI::ValidationError("unknown network \"" + v + "\" (wifi, carrier, none)");
            },
            "internet reachability the game sees (default: wifi); on carrier the game asks\n"
            "before a download of 1 MiB or more")
        ->type_name("wifi|carrier|none");
}

void AddPromptAnswerOptions(CLI::App& command, PromptAnswer& answer) {
    auto set = [&answer](PromptAnswer given) {
        // Ask doubles as "nothing given yet", so answer must start as Ask. With --yes --no the
        // second call finds Yes and throws, in either order of the flags, while repeating the same
        // flag is harmless.
        if (answer != PromptAnswer::Ask && answer != given)
            throw CLI::ValidationError("--yes and --no exclude each other");
        answer = given;
    };
    // Both callbacks hold a copy of set, since they run during parsing, after this function has
    // returned. The copies still refer to the caller's answer and so see each other's choice.
    command.add_flag_callback(
        "--yes", [set] { set(PromptAnswer::Yes); }, "answer that question with yes");
    command.add_flag_callback(
        "--no", [set] { set(PromptAnswer::No); },
        "answer it with no (default: the player answers on a terminal, else no)");
}

// Without the option, seconds keeps the caller's default, which is -1 (no limit) for run and 30
// for exec; hence the help text is a parameter.
void AddSecondsOption(CLI::App& command, double& seconds, const std::string& help) {
    command
        .add_option_function<std::string>(
            "--seconds",
            [&seconds](const std::string& v) {
                if (!ParseSeconds(v, seconds))
                    throw CLI::ValidationError("--seconds takes a number of seconds, not \"" + v + "\"");
            },
            help)
        ->type_name("S");
}

CLI::App* AddRunCommand(CLI::App& program, RunOptions& o, bool& strictGlobals) {
    CLI::App* run = cli::AddCommand(
        program, "run", "Run an application package headless",
        "Runs the application package APP (a folder or a zip file holding app.json) headless. Unless\n"
        "--quiet, the terminal shows what a player would see: the windows' texts as they change, the\n"
        "download's progress bar and the prompt before a large download; the engine log goes to stderr.");
    // Not marked as required, so a missing APP gets as far as CheckRun, which words the error.
    run->add_option("APP", o.package, "the application package")->type_name("");
    run->add_option("--data", o.dataDir, "writable data folder (default: ~/.local/share/gamehost/PRODUCT)")
        ->type_name("DIR");
    AddPlatformOption(*run, o.platform);
    AddNetworkOption(*run, o.network);
    AddPromptAnswerOptions(*run, o.answer);
    AddFramesOption(*run, o.frames);
    AddSecondsOption(*run, o.seconds, "stop after S seconds (default: until the game quits)");
    run->add_flag("--quiet", o.quiet, "show no terminal view and no engine log; errors still go to stderr");
    run->add_flag("--strict", o.strict,
                  "end the run with status 1 at a Lua error, a failed update (the update offers a\n"
                  "retry) or a failed first scene (an error while it loads and starts)");
    run->add_option("--json", o.jsonEvents,
                    "write the run's events (windows, texts, update state, progress, errors, end)\n"
                    "as JSON lines into FILE; \"-\" is stdout (the terminal view is then not shown)")
        ->type_name("FILE");
    run->add_option("--audio-out", o.audioOut,
                    "write the sound into FILE.wav, in step with the game's clock, instead of\n"
                    "playing it on the output device")
        ->type_name("FILE.wav");
    run->add_flag("--mute", o.mute, "play no sound (a WAV file of --audio-out stays silent)");
    run->add_flag("--hot-reload", o.hotReload,
                  "re-run changed Lua sources of APP/Code/LuaFramework/Lua; SIGUSR1 restarts the\n"
                  "Lua state, SIGUSR2 opens the tool frame");
    AddStrictGlobalsFlag(*run, strictGlobals);
    AddViewOptions(*run, o.view);
    // Checked here rather than in the option callbacks, because --frames and --seconds may come in
    // either order and both must be known.
    run->callback([&o] { CheckRun(o); });
    return run;
}

// Options come before the script; everything after it belongs to the script.
CLI::App* AddExecCommand(CLI::App& program, ExecOptions& o, bool& strictGlobals) {
    CLI::App* exec = cli::AddCommand(
        program, "exec", "Run a Lua script in a host state: gamehost exec [OPTIONS] [SCRIPT.lua [ARGS...]]",
        "Runs SCRIPT.lua in a host Lua state with every binding, frames running headless, until it\n"
        "calls Application.Quit(code) (the exit status) or the time limit passed (124). Options come\n"
        "before the script; ARGS after it are the script's (arg[1]...). require finds modules beside\n"
        "the script. With -e and no script, exec ends once the code ran. A Lua error exits with 1.");
    // Parsing stops at the first argument exec does not know, and that one and what follows stay
    // in remaining(). This keeps the script's own flags from being read as options of exec.
    exec->prefix_command();
    exec->add_option("-e", o.code, "run CODE first (repeatable); without a script, exec ends after it")
        ->type_name("CODE")
        ->allow_extra_args(false);  // each -e takes one chunk; the script follows
    exec->add_option("--app", o.app,
                     "load the content of the application package APP (its assets, UI packages and\n"
                     "built-in manifests)")
        ->type_name("APP");
    exec->add_option("--data", o.dataDir,
                     "data folder for files and stored settings (default with --app:\n"
                     "~/.local/share/gamehost/PRODUCT)")
        ->type_name("DIR");
    AddSecondsOption(*exec, o.seconds, "time limit (default 30)");
    exec->add_flag("--verbose", o.verbose, "echo the whole engine log, not only its errors");
    AddStrictGlobalsFlag(*exec, strictGlobals);
    exec->callback([exec, &o] {
        // For "exec --seconds 5 main.lua --fast 2" this holds main.lua, --fast and 2, so script
        // becomes main.lua and args becomes --fast and 2.
        std::vector<std::string> rest = exec->remaining();
        // Known options are already consumed, so a dash at the front means a mistyped option.
        // Prefix mode would let it through, and it would be taken for the script's name.
        if (!rest.empty() && rest.front().starts_with("-")) throw CLI::ExtrasError(exec->get_name(), rest);
        if (rest.empty()) {
            // With -e chunks alone, script stays empty, which tells the run to end after them.
            if (!o.code.empty()) return;
            throw CLI::ValidationError("gamehost exec needs a Lua script or -e CODE");
        }
        o.script = rest.front();
        o.args.assign(rest.begin() + 1, rest.end());
    });
    return exec;
}

// Needs no final check in a callback: the options may all be left out, and none excludes another.
CLI::App* AddConsoleCommand(CLI::App& program, ConsoleOptions& o, bool& strictGlobals) {
    CLI::App* console = cli::AddCommand(
        program, "console", "An interactive Lua prompt in the live host state",
        "Reads Lua lines and runs each between two frames in a host state with every binding; the\n"
        "values of an expression are printed, an unfinished statement waits for the next line. Ends\n"
        "at the end of input (status 0) or at Application.Quit(code). Line editing on a terminal.");
    console->add_option("--app", o.app, "load the content of the application package APP")->type_name("APP");
    console->add_option("--data", o.dataDir, "data folder for files and stored settings")->type_name("DIR");
    console->add_flag("--verbose", o.verbose, "echo the whole engine log, not only its errors");
    AddStrictGlobalsFlag(*console, strictGlobals);
    return console;
}

CLI::App* AddApiCommand(CLI::App& program) {
    CLI::App* api = cli::AddCommand(program, "api", "Print the reference of what the scripts can call",
                                    "Prints every module, class, method (with its argument types),\n"
                                    "property and enum the host binds, as Markdown (docs/lua-api.md).");
    // Bound to no variable, since only its presence counts; "gamehost api" without it is a parse
    // error.
    api->add_flag("--markdown")->description("the format (the only one)")->required();
    return api;
}

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& commandLine,
                                    std::ostream& out, std::ostream& err) {
    CLI::App program("gamehost: the native host of the game, run headless from the command line", "gamehost");
    // Comes before the commands are added, because CLI11 subcommands take over many of their
    // parent's settings at the moment they are created.
    cli::SetUpProgram(program);
    // program owns the command objects, so these pointers are valid only until this function
    // returns.
    CLI::App* run = AddRunCommand(program, commandLine.run, commandLine.strictGlobals);
    CLI::App* exec = AddExecCommand(program, commandLine.exec, commandLine.strictGlobals);
    CLI::App* console = AddConsoleCommand(program, commandLine.console, commandLine.strictGlobals);
    CLI::App* api = AddApiCommand(program);
    cli::HelpCommand help(program);
    if (auto status = cli::Parse(program, args, out, err)) return status;
    // Has to come before the tests below, or a request answered by help would end in the usage
    // error.
    if (auto status = help.Answer(out, err)) return *status;
    // parsed() is true once the command was named in the arguments. Its options are already stored
    // and checked by now, so just the choice is left to record.
    if (run->parsed()) {
        commandLine.command = CommandLine::Command::Run;
        return std::nullopt;
    }
    if (exec->parsed()) {
        commandLine.command = CommandLine::Command::Exec;
        return std::nullopt;
    }
    if (console->parsed()) {
        commandLine.command = CommandLine::Command::Console;
        return std::nullopt;
    }
    if (api->parsed()) {
        commandLine.command = CommandLine::Command::Api;
        return std::nullopt;
    }
    // Reached when none of the four commands was named. command already reads Run by default, so
    // returning nothing here would start a run without a package.
    return cli::UsageError(program, "a command is needed (run, exec, console, api; --help lists them)", err);
}

}  // namespace app
