#include "app/exec_script.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/run_game.h"
#include "app/wiring.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "render/screen_painter.h"

namespace app {
namespace {

constexpr std::string_view kLuaErrorPrefix = "Lua error: ";

std::atomic<bool> g_stop{false};
void OnQuitSignal(int) {
    g_stop = true;
}

std::optional<std::string> ReadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first Lua error of the run (it stops the frames), and the echo of the rest of the engine log.
class LogWatch {
  public:
    explicit LogWatch(bool verbose) {
        m_id = engine::EngineLog::AddMainThreadListener(
            [this, verbose](engine::LogType type, std::string_view message, std::string_view stackTrace) {
                const bool error = type == engine::LogType::Error || type == engine::LogType::Exception;
                if (error && message.starts_with(kLuaErrorPrefix)) {
                    if (!m_error) {
                        m_error = std::string(message.substr(kLuaErrorPrefix.size()));
                        if (!stackTrace.empty()) m_error->append("\n").append(stackTrace);
                    }
                    g_stop = true;
                } else if (error || verbose) {
                    std::fprintf(stderr, "[%s] %.*s\n", engine::LogTypeName(type),
                                 static_cast<int>(message.size()), message.data());
                }
            });
    }
    ~LogWatch() { engine::EngineLog::RemoveListener(m_id); }
    const std::optional<std::string>& error() const { return m_error; }

  private:
    int m_id = 0;
    std::optional<std::string> m_error;
};

// Runs the script in a fresh engine whose "GameManager" object carries the Lua manager.
int Run(const ExecOptions& options, const std::string& source) {
    LogWatch log(options.verbose);
    engine::Application::SetTargetFrameRate(host::AppConst::GameFrameRate);
    engine::Engine engine;
    engine.CreateNode("GameManager");
    auto* manager = host::AppFacade::Instance().AddManager<host::LuaManager>(host::ManagerName::Lua);
    if (!manager || !manager->StartWithoutMain()) {
        std::fprintf(stderr, "gamehost: cannot start the Lua state\n");
        return kExitScriptError;
    }
    lua::State& state = *manager->state();
    lua::Table arg = state.NewTable();
    arg.Set(0, options.script);
    for (size_t i = 0; i < options.args.size(); ++i) arg.Set(i + 1, options.args[i]);
    state.SetGlobal("arg", arg);

    if (state.DoString(source, "@" + options.script)) {
        std::signal(SIGINT, OnQuitSignal);
        std::signal(SIGTERM, OnQuitSignal);
        engine.Run({-1, options.seconds, &g_stop});
    }
    if (log.error()) {
        std::fprintf(stderr, "gamehost: %s: %s\n", options.script.c_str(), log.error()->c_str());
        return kExitScriptError;
    }
    if (engine.hasQuit()) return engine::Application::exitCode();
    std::fprintf(stderr, "gamehost: %s did not quit within %g s\n", options.script.c_str(), options.seconds);
    return kExitTimeLimit;
}

}  // namespace

int ExecScript(const ExecOptions& options) {
    const std::optional<std::string> source = ReadScript(options.script);
    if (!source) {
        std::fprintf(stderr, "gamehost: cannot read the script %s\n", options.script.c_str());
        return kExitBadInput;
    }
    engine::EngineLog::SetDefaultOutput(false);
    InstallLuaBindings();
    render::ScreenPainter::Install();  // UI.Screenshot
    return Run(options, *source);
}

}  // namespace app
