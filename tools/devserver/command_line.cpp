/*
 * Reads the server's command line into a CommandLine by way of CLI11. Each option is registered
 * with a small callback that hands its name and text to one function, which checks the value and
 * stores it; an error text from there becomes a CLI11 validation error and comes back to the
 * caller as a message. Rules that involve more than one option are checked after the parse, and
 * the caller's object receives the settings only when everything has passed. An empty string means
 * success throughout.
 */
#include "devserver/command_line.h"

#include <charconv>
#include <memory>
#include <string_view>
#include <system_error>

#include "cli/command_line_convention.h"
#include "cli/version.h"

namespace devserver {
namespace {

// Accepts 0 to 65535 with nothing before or after the digits; "80a" and "65536" fail. A "-1" is
// read as a number and then refused by the range check. `out` changes only on success.
bool ParsePort(std::string_view text, int& out) {
    int port = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || port < 0 || port > 65535) {
        return false;
    }
    out = port;
    return true;
}

// Applies one flag and its value to `out`.
std::string ApplyFlag(std::string_view flag, const std::string& value, CommandLine& out) {
    Options& options = out.options;
    if (flag == "--host") {
        if (value.empty()) return "--host needs an address";
        options.host = value;
    } else if (flag == "--access-log") {
        out.accessLogFile = value;
    } else if (flag == "--manifest") {
        if (value.empty() || value.find_first_of("/\\") != std::string::npos)
            return "--manifest: bad manifest name " + value;
        out.manifest = value;
    } else if (flag == "--root") {
        options.root = value;
        // With the error code, is_directory reports an unreadable path as false instead of
        // throwing.
        std::error_code error;
        if (!std::filesystem::is_directory(options.root, error)) return "--root: no folder " + value;
    } else if (flag == "--port") {
        if (!ParsePort(value, options.port)) return "--port: bad port " + value;
    } else if (flag == "--web-path") {
        if (!value.starts_with('/')) return "--web-path must start with /";
        options.webPath = value;
    } else if (flag == "--web-answers") {
        // Remembered apart from the answers themselves, so that the check after the parse can tell
        // a loaded file from the default answers.
        out.webAnswersFile = true;
        return LoadWebAnswers(value, options.webAnswers);
    } else if (flag == "--game-port") {
        // Either of the two game options turns the game server on, so --game-port alone runs it
        // without a script from the command line.
        options.gameServer = true;
        if (!ParsePort(value, options.gamePort)) return "--game-port: bad port " + value;
    } else if (flag == "--game-script") {
        options.gameServer = true;
        return LoadGameScript(value, options.gameScript);
    } else if (flag == "--fault" || flag == "--web-fault") {
        Fault fault;
        // The same syntax serves both kinds of fault; the flag decides what ParseFault is told and
        // which list receives the result. Faults are appended, so they keep the order in which
        // they are applied.
        bool web = flag == "--web-fault";
        if (std::string error = ParseFault(value, web, fault); !error.empty())
            return std::string(flag) + ": " + error;
        (web ? options.webFaults : options.faults).push_back(std::move(fault));
    }
    return "";
}

// The program's options; each applies its value through ApplyFlag as it is read.
void AddOptions(CLI::App& program, CommandLine& parsed) {
    // The callbacks run during the parse, long after this lambda has returned, so they copy the
    // name but refer to `parsed`, which must stay alive and in place until then.
    auto flag = [&](const std::string& name, const std::string& type, const std::string& help) {
        return program
            .add_option_function<std::string>(
                name,
                [name, &parsed](const std::string& value) {
                    if (std::string error = ApplyFlag(name, value, parsed); !error.empty())
                        throw CLI::ValidationError(error);
                },
                help)
            ->type_name(type);
    };
    // Collects the values of all occurrences and applies them in turn, stopping at the first bad
    // one. Without extra arguments each occurrence takes a single value, so "--fault A --fault B"
    // gives A and B, and a word after A is not swallowed as another fault.
    auto repeated = [&](const std::string& name, const std::string& help) {
        program
            .add_option_function<std::vector<std::string>>(
                name,
                [name, &parsed](const std::vector<std::string>& values) {
                    for (const std::string& value : values)
                        if (std::string error = ApplyFlag(name, value, parsed); !error.empty())
                            throw CLI::ValidationError(error);
                },
                help)
            ->type_name("FAULT")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    flag("--root", "DIR", "the folder to serve over HTTP (the build's Bundles/ folder); required");
    flag("--host", "ADDR", "the address to listen on (default 127.0.0.1)");
    flag("--port", "N", "the HTTP port (default 0: a free one, told on the first output line)");
    flag("--web-path", "PATH", "where the web service answers the POST (default /)");
    flag("--web-answers", "FILE", "the web service's answers (tools/devserver/README.md)");
    flag("--manifest", "NAME", "the manifest the default answer names in \"version_info\"");
    flag("--access-log", "FILE",
         "append one line per HTTP request to FILE: time, client, method, path, range,\n"
         "status, bytes, duration");
    flag("--game-port", "N", "run the game server (on 127.0.0.1) on port N (0: a free one)");
    flag("--game-script", "FILE", "run the game server with this script");
    repeated("--fault", "a fault of the file server (repeatable)");
    repeated("--web-fault", "a fault of the web service (repeatable)");
    program.add_flag("--quiet", parsed.quiet, "log no request lines on stderr");
}

// The returned program keeps references to `parsed`, so the caller must keep that object for as
// long as it parses with the program.
std::unique_ptr<CLI::App> MakeProgram(CommandLine& parsed) {
    auto program = std::make_unique<CLI::App>(
        "Serves DIR over HTTP (byte ranges included), answers the web service's POST and, with\n"
        "--game-port or --game-script, runs the game server; runs until SIGINT or SIGTERM.",
        "gamehost-devserver");
    cli::SetUpProgram(*program);
    AddOptions(*program, parsed);
    program->footer(
        "FAULT: comma-separated key=value: path=PREFIX times=K drop=BYTES length-delta=N rate=BYTES_PER_S\n"
        "       status=CODE delay=MS; web faults also code=N, empty, zip. See "
        "tools/devserver/README.md.\n\n" +
        std::string(cli::kExitStatusTable));
    return program;
}

}  // namespace

std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    // Filled instead of `out`, so a line that fails halfway leaves the caller's settings as they
    // were.
    CommandLine parsed;
    auto program = MakeProgram(parsed);
    std::vector<std::string> args;
    // For "prog --port 80" this builds {"80", "--port"}; stopping at 1 leaves out the program
    // name.
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);  // CLI11 takes them last first
    try {
        program->parse(args);
    } catch (const CLI::CallForHelp&) {
        // Help and version arrive as exceptions and return before the check for --root, so they
        // work without it. Only their own flag is set in `out`.
        out.help = true;
        return "";
    } catch (const CLI::CallForVersion&) {
        out.version = true;
        return "";
    } catch (const CLI::ParseError& error) {
        return cli::ErrorMessage(*program, error);
    }
    // Checked here and not by CLI11; an empty root can only mean that the option was absent, as an
    // empty value fails the folder test.
    if (parsed.options.root.empty()) return "--root is required";
    if (!parsed.manifest.empty()) {
        // Checked after the parse, so the order of the two options does not matter. Going on would
        // replace the answers loaded from the file with the default ones.
        if (parsed.webAnswersFile)
            return "--manifest names the default answer's manifest; the answers file of --web-answers gives "
                   "its own";
        parsed.options.webAnswers = DefaultWebAnswers(parsed.manifest);
    }
    out = std::move(parsed);
    return "";
}

std::string Usage() {
    // Nothing is parsed here; the object only gives the option callbacks something to refer to
    // while the help text is made.
    CommandLine unused;
    return MakeProgram(unused)->help();
}

std::string Version() {
    return std::string("gamehost-devserver ") + cli::kVersion;
}

}  // namespace devserver
