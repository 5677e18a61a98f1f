#include "devserver/command_line.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace devserver {
namespace {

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
        std::error_code error;
        if (!std::filesystem::is_directory(options.root, error)) return "--root: no folder " + value;
    } else if (flag == "--port") {
        if (!ParsePort(value, options.port)) return "--port: bad port " + value;
    } else if (flag == "--web-path") {
        if (!value.starts_with('/')) return "--web-path must start with /";
        options.webPath = value;
    } else if (flag == "--web-answers") {
        out.webAnswersFile = true;
        return LoadWebAnswers(value, options.webAnswers);
    } else if (flag == "--game-port") {
        options.gameServer = true;
        if (!ParsePort(value, options.gamePort)) return "--game-port: bad port " + value;
    } else if (flag == "--game-script") {
        options.gameServer = true;
        return LoadGameScript(value, options.gameScript);
    } else if (flag == "--fault" || flag == "--web-fault") {
        Fault fault;
        bool web = flag == "--web-fault";
        if (std::string error = ParseFault(value, web, fault); !error.empty())
            return std::string(flag) + ": " + error;
        (web ? options.webFaults : options.faults).push_back(std::move(fault));
    } else {
        return "unknown flag " + std::string(flag);
    }
    return "";
}

}  // namespace

std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CommandLine parsed;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        if (arg == "--quiet") {
            parsed.quiet = true;
            continue;
        }
        std::string_view flag = arg;
        std::string value;
        if (size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            flag = arg.substr(0, equals);
            value = std::string(arg.substr(equals + 1));
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return std::string(arg) + " needs a value";
        }
        if (std::string error = ApplyFlag(flag, value, parsed); !error.empty()) return error;
    }
    if (!parsed.help && parsed.options.root.empty()) return "--root is required";
    if (!parsed.manifest.empty()) {
        if (parsed.webAnswersFile)
            return "--manifest names the default answer's manifest; the answers file of --web-answers gives "
                   "its own";
        parsed.options.webAnswers = DefaultWebAnswers(parsed.manifest);
    }
    out = std::move(parsed);
    return "";
}

std::string Usage() {
    return "usage: gamehost-devserver --root DIR [--host ADDR] [--port N] [--web-path PATH]\n"
           "                          [--web-answers FILE | --manifest NAME] [--access-log FILE]\n"
           "                          [--game-port N] [--game-script FILE]\n"
           "                          [--fault FAULT]... [--web-fault FAULT]... [--quiet]\n"
           "Serves DIR over HTTP on ADDR (default 127.0.0.1; byte ranges included), answers the web\n"
           "service's POST on PATH (default /) and, with --game-port or --game-script, runs the game server\n"
           "(on 127.0.0.1). The default answer to the update query names the manifest NAME in\n"
           "\"version_info\". --access-log appends one line per HTTP request to FILE: time, client, method,\n"
           "path, range, status, bytes, duration.\n"
           "Port 0 (the default) picks a free port; the first output line tells the HTTP port.\n"
           "FAULT: comma-separated key=value: path=PREFIX times=K drop=BYTES length-delta=N "
           "rate=BYTES_PER_S\n"
           "      status=CODE delay=MS; web faults also code=N, empty, zip. See tools/devserver/README.md.\n";
}

}  // namespace devserver
