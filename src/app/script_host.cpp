/*
 * Brings up an engine with a Lua manager outside the normal game start and tears it down again.
 * Open runs in a fixed order: log listener, package and data folder, component types and bindings,
 * engine, Lua manager, signal handlers, then the package's manifests. One process-wide stop flag
 * links the parts: signals, Stop and the log listener raise it, and the frames run while loading
 * content watch it. State and AddModuleFolder reach Lua through the facade's manager, so they need
 * an Open that got that far.
 */
#include "app/script_host.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/data_folder.h"
#include "app/wiring.h"
#include "assets/initialize_versions.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine_log.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "render/screen_painter.h"

namespace app {
namespace {

constexpr std::string_view kLuaErrorPrefix = "Lua error: ";
constexpr double kContentSeconds = 30;  // longest wait for the package's manifests

// Shared by every host in the process, because a signal handler has no object to reach;
// constructing a host clears it.
std::atomic<bool> g_stop{false};
void OnStopSignal(int) {
    g_stop = true;
}

// "a.b" -> "a/b.lua" in the folder, read when it exists.
std::optional<std::string> ReadModule(const std::string& folder, std::string_view name) {
    std::string relative(name);
    // The suffix goes before the dots are turned into slashes: "ui.main.lua" becomes "ui.main",
    // then "ui/main.lua" in the folder. Otherwise it would look for "ui/main/lua.lua".
    if (relative.ends_with(".lua")) relative.resize(relative.size() - 4);
    for (char& c : relative)
        if (c == '.') c = '/';
    std::ifstream in(folder + "/" + relative + ".lua", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ScriptHost::ScriptHost(ScriptHostOptions options) : m_options(std::move(options)) {
    g_stop = false;
}

ScriptHost::~ScriptHost() {
    // The engine goes first, while the listener and the members it uses through `this` still
    // exist, so errors logged during its teardown are still handled.
    m_engine.reset();
    if (m_logListener) engine::EngineLog::RemoveListener(m_logListener);
}

const std::atomic<bool>& ScriptHost::stopFlag() const {
    return g_stop;
}

void ScriptHost::Stop() {
    g_stop = true;
}

lua::State& ScriptHost::state() {
    return *host::AppFacade::Instance().GetManager<host::LuaManager>(host::ManagerName::Lua)->state();
}

bool ScriptHost::Open(std::string& error) {
    engine::EngineLog::SetDefaultOutput(false);
    m_logListener = engine::EngineLog::AddMainThreadListener(
        [this](engine::LogType type, std::string_view message, std::string_view stackTrace) {
            const bool isError = type == engine::LogType::Error || type == engine::LogType::Exception;
            if (isError && m_options.stopOnLuaError && message.starts_with(kLuaErrorPrefix)) {
                // Later Lua errors neither replace the first one nor get printed; they only raise
                // the flag again.
                if (!m_luaError) {
                    m_luaError = std::string(message.substr(kLuaErrorPrefix.size()));
                    if (!stackTrace.empty()) m_luaError->append("\n").append(stackTrace);
                }
                g_stop = true;
            } else if (isError || m_options.verbose) {
                // A string_view need not end in a zero byte, so the length is passed along with
                // the pointer.
                std::fprintf(stderr, "[%s] %.*s\n", engine::LogTypeName(type),
                             static_cast<int>(message.size()), message.data());
                if (isError && !stackTrace.empty())
                    std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
            }
        });
    if (!InstallPackage(error)) return false;
    RegisterAllComponents();
    InstallLuaBindings();
    render::ScreenPainter::Install();  // UI.Screenshot
    engine::Application::SetTargetFrameRate(host::AppConst::GameFrameRate);
    m_engine = std::make_unique<engine::Engine>();
    m_engine->DontDestroyOnLoad(m_engine->CreateNode("GameManager"));
    auto* manager = host::AppFacade::Instance().AddManager<host::LuaManager>(host::ManagerName::Lua);
    if (!manager || !manager->StartWithoutMain()) {
        error = "cannot start the Lua state";
        return false;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return m_options.app.empty() || InitializeContent(error);
}

bool ScriptHost::InstallPackage(std::string& error) {
    // With neither a package nor a data folder this succeeds and sets nothing up.
    if (m_options.app.empty()) return m_options.dataDir.empty() || UseDataFolder(m_options.dataDir, error);
    engine::AppPackage package;
    if (!engine::AppPackage::Open(m_options.app, package, error)) return false;
    const std::string data =
        m_options.dataDir.empty() ? DefaultDataDir(package.productName) : m_options.dataDir;
    if (!UseDataFolder(data, error)) return false;
    package.Install();
    return true;
}

// What the game's start-up does before its first scene needs an asset: the asset system's frame driver
// and the built-in manifests activated. No update is asked for.
bool ScriptHost::InitializeContent(std::string& error) {
    Strata::Updater::EnsureCreated(*m_engine);
    const auto initialize = Strata::Versions::InitializeAsync();
    // The wait is counted in frames, not clock time: a rate of 30 would give 30 * 30 = 900 frames.
    const int64_t frames = static_cast<int64_t>(kContentSeconds * host::AppConst::GameFrameRate);
    for (int64_t i = 0; i < frames && !initialize->isDone() && !g_stop; ++i) m_engine->Run({1, -1, &g_stop});
    if (initialize->status == Strata::OperationStatus::Success) return true;
    error = "cannot load the content of " + m_options.app + ": " +
            (initialize->isDone() ? initialize->error : "its manifests did not load in time");
    return false;
}

void ScriptHost::AddModuleFolder(const std::string& folder) {
    lua::State& lua = state();
    // The reader keeps its own copy of the folder but a plain pointer to the manager, which must
    // outlive it. Its fallback is the manager's loader, not a reader set earlier, so folders do
    // not chain.
    lua.SetScriptReader([folder, host = host::AppFacade::Instance().GetManager<host::LuaManager>(
                                     host::ManagerName::Lua)](std::string_view name) {
        // An empty file still counts as found, since only a file that cannot be opened gives
        // nullopt.
        if (auto module = ReadModule(folder, name)) return module;
        return host->loader() ? host->loader()->ReadFile(name) : std::nullopt;
    });
}

}  // namespace app
