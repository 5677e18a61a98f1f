#include "app/command_line.h"

#include <charconv>

namespace app {
namespace {

bool ParseNumber(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

std::optional<CommandLine> ParseRun(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    cl.command = CommandLine::Command::Run;
    RunOptions& o = cl.run;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        const ViewOptionResult view = ParseViewOption(args, i, o.view, error);
        if (view == ViewOptionResult::Bad) return std::nullopt;
        if (view == ViewOptionResult::Taken) continue;
        if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--strict-globals") {
            cl.strictGlobals = true;
        } else if (a == "--hot-reload") {
            o.hotReload = true;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOut)) return std::nullopt;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--platform") {
            if (!value(v)) return std::nullopt;
            if (!engine::ParsePlatform(v, o.platform)) {
                error = "unknown platform \"" + v + "\" (android, ios, windows, webgl, editor)";
                return std::nullopt;
            }
        } else if (a == "--network") {
            if (!value(v)) return std::nullopt;
            if (!ParseNetwork(v, o.network)) {
                error = "unknown network \"" + v + "\" (wifi, carrier, none)";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.frames)) {
                error = "--frames takes a whole number, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            if (!ParseSeconds(v, o.seconds)) {
                error = "--seconds takes a number of seconds, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a.starts_with("--")) {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.package.empty()) {
            o.package = a;
        } else {
            error = "unexpected argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.package.empty()) {
        error = "gamehost run needs an application package (a folder or a zip file)";
        return std::nullopt;
    }
    if (o.frames >= 0 && o.seconds >= 0) {
        error = "--frames and --seconds exclude each other";
        return std::nullopt;
    }
    if (!CheckViewOptions(o.view, error)) return std::nullopt;
    return cl;
}

// Options come before the script; everything after it belongs to the script.
std::optional<CommandLine> ParseExec(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    cl.command = CommandLine::Command::Exec;
    ExecOptions& o = cl.exec;
    size_t i = 1;
    for (; i < args.size() && args[i].starts_with("-"); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--strict-globals") {
            cl.strictGlobals = true;
        } else if (a == "--app") {
            if (!value(o.app)) return std::nullopt;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "-e") {
            if (!value(v)) return std::nullopt;
            o.code.push_back(v);
        } else if (a == "--seconds") {
            if (i + 1 >= args.size() || !ParseSeconds(args[i + 1], o.seconds)) {
                error = "--seconds takes a number of seconds";
                return std::nullopt;
            }
            ++i;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (i >= args.size()) {
        if (!o.code.empty()) return cl;
        error = "gamehost exec needs a Lua script or -e CODE";
        return std::nullopt;
    }
    o.script = args[i];
    o.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return cl;
}

std::optional<CommandLine> ParseConsole(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    cl.command = CommandLine::Command::Console;
    ConsoleOptions& o = cl.console;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--app" || a == "--data";
        if (takesValue && i + 1 >= args.size()) {
            error = "option " + a + " needs a value";
            return std::nullopt;
        }
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--strict-globals") {
            cl.strictGlobals = true;
        } else if (a == "--app") {
            o.app = args[++i];
        } else if (a == "--data") {
            o.dataDir = args[++i];
        } else {
            error = (a.starts_with("-") ? "unknown option " : "unexpected argument ") + a;
            return std::nullopt;
        }
    }
    return cl;
}

// The reference has one format: --markdown names it, so a later format can be added beside it.
std::optional<CommandLine> ParseApi(const std::vector<std::string>& args, std::string& error) {
    if (args.size() != 2 || args[1] != "--markdown") {
        error = "gamehost api takes --markdown";
        return std::nullopt;
    }
    CommandLine cl;
    cl.command = CommandLine::Command::Api;
    return cl;
}

}  // namespace

bool ParseSeconds(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0;
    } catch (...) {
        return false;
    }
}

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

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") return CommandLine{};
    if (args[0] == "run") return ParseRun(args, error);
    if (args[0] == "exec") return ParseExec(args, error);
    if (args[0] == "console") return ParseConsole(args, error);
    if (args[0] == "api") return ParseApi(args, error);
    error = "unknown command \"" + args[0] + "\"";
    return std::nullopt;
}

const char* UsageText() {
    static const std::string text =
        std::string(
            "usage: gamehost COMMAND [OPTIONS]\n"
            "\n"
            "commands:\n"
            "  run APP    run the application package APP (a folder or a zip file) headless\n"
            "    --data DIR                  writable data folder (default: "
            "~/.local/share/gamehost/PRODUCT)\n"
            "    --platform NAME             android (default), ios, windows, webgl, editor\n"
            "    --network wifi|carrier|none internet reachability the game sees (default: wifi)\n"
            "    --frames N | --seconds S    stop after N frames or S seconds (default: until the game "
            "quits)\n"
            "    --quiet                     do not echo the engine log to stderr\n"
            "    --audio-out FILE.wav        write the sound into FILE.wav, in step with the game's clock,\n"
            "                                instead of playing it on the output device\n"
            "    --mute                      play no sound (a WAV file of --audio-out stays silent)\n"
            "    --hot-reload                re-run changed Lua sources of APP/Code/LuaFramework/Lua;\n"
            "                                SIGUSR1 restarts the Lua state, SIGUSR2 opens the tool "
            "frame\n"
            "    --strict-globals            reading an unknown member of a bound class is a Lua error\n") +
        ViewUsageText(4) +
        "  exec [OPTIONS] [SCRIPT.lua [ARGS...]]\n"
        "             run a Lua script in a host state with every binding and frames running headless\n"
        "             until it calls Application.Quit(code) or S seconds have passed; require finds\n"
        "             modules beside the script\n"
        "    -e CODE                     run CODE first (repeatable); without a script, exec ends after it\n"
        "    --app APP                   load the content of the application package APP (its assets, UI\n"
        "                                packages and built-in manifests)\n"
        "    --data DIR                  data folder for files and stored settings (default with --app:\n"
        "                                ~/.local/share/gamehost/PRODUCT)\n"
        "    --seconds S                 time limit (default 30)\n"
        "    --verbose                   echo the whole engine log, not only its errors\n"
        "    --strict-globals            reading an unknown member of a bound class is a Lua error\n"
        "  console [--app APP] [--data DIR] [--verbose] [--strict-globals]\n"
        "             an interactive Lua prompt in the live host state: each line runs between frames,\n"
        "             the values of an expression are printed; ends at the end of input or Application.Quit\n"
        "  api --markdown\n"
        "             print the reference of everything the scripts can call (docs/lua-api.md)\n"
        "  --help     show this text\n"
        "\n"
        "exit status: run: 0 when done, 2 for a bad command line or an unusable package;\n"
        "exec: the script's Application.Quit code, 1 for a Lua error, 2 for a bad command line or an\n"
        "unreadable script, 124 when the time limit passed; console: 0, or the Application.Quit code\n";
    return text.c_str();
}

}  // namespace app
