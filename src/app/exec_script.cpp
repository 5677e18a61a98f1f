/*
 * Runs the command-line chunks and then an optional script in one Lua state, and turns the outcome
 * into an exit status. The script is read before the host opens, so an unreadable path ends the
 * run early. Frames are run only when a script exists and nothing has failed before. A Lua error
 * kept by the host outranks both a quit code and the time limit.
 */
#include "app/exec_script.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/run_game.h"
#include "app/script_host.h"
#include "engine/application.h"
#include "engine/engine.h"

namespace app {
namespace {

std::optional<std::string> ReadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // No value means the file could not be opened; an empty file gives an empty string and still
    // counts as a script.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Folder(const std::string& script) {
    const std::filesystem::path parent = std::filesystem::path(script).parent_path();
    // "a/main.lua" gives "a"; a bare "main.lua" has no parent and gives the current folder.
    return parent.empty() ? "." : parent.string();
}

// Runs the chunks, then the script's source. Returns what failed ("-e" or the script), empty when all ran.
std::string RunChunks(ScriptHost& host, const ExecOptions& options,
                      const std::optional<std::string>& source) {
    lua::State& state = host.state();
    lua::Table arg = state.NewTable();
    // As in the standalone Lua interpreter, the script is at index 0 and its arguments start at 1.
    // The table is set before the chunks run, so they can read it too.
    arg.Set(0, options.script);
    for (size_t i = 0; i < options.args.size(); ++i) arg.Set(i + 1, options.args[i]);
    state.SetGlobal("arg", arg);
    for (const std::string& code : options.code)
        if (!state.DoString(code, "=(command line)")) return "-e";
    // Lua takes a chunk name after "@" as a file name in its messages, and shows one after "=" as
    // it stands.
    if (source && !state.DoString(*source, "@" + options.script)) return options.script;
    return {};
}

int Run(const ExecOptions& options, const std::optional<std::string>& source) {
    ScriptHost host({options.app, options.dataDir, options.verbose, true});
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    if (source) host.AddModuleFolder(Folder(options.script));
    engine::Engine& engine = host.engine();
    const std::string failed = RunChunks(host, options, source);
    // The -1 leaves the number of frames open; time, a quit or the host's stop flag ends the run.
    if (failed.empty() && source) engine.Run({-1, options.seconds, &host.stopFlag()});
    // An error in a later frame has no failed chunk to name, so it is reported under the script.
    const std::string name = !failed.empty() ? failed : source ? options.script : "-e";
    if (host.luaError()) {
        std::fprintf(stderr, "gamehost: %s: %s\n", name.c_str(), host.luaError()->c_str());
        return kExitScriptError;
    }
    if (!source) {
        if (engine.quitRequested()) engine.Tick(0);  // delivers the quit
        return engine.hasQuit() ? engine::Application::exitCode() : 0;
    }
    if (engine.hasQuit()) return engine::Application::exitCode();
    std::fprintf(stderr, "gamehost: %s did not quit within %g s\n", options.script.c_str(), options.seconds);
    return kExitTimeLimit;
}

}  // namespace

int ExecScript(const ExecOptions& options) {
    std::optional<std::string> source;
    if (!options.script.empty()) {
        source = ReadScript(options.script);
        if (!source) {
            std::fprintf(stderr, "gamehost: cannot read the script %s\n", options.script.c_str());
            return kExitBadInput;
        }
    }
    return Run(options, source);
}

}  // namespace app
