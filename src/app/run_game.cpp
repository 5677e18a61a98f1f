#include "app/run_game.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/audio_output.h"
#include "app/hot_reload_command.h"
#include "app/wiring.h"
#include "engine/app_package.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/scene_manager.h"

namespace app {
namespace {

std::atomic<bool> g_quitSignal{false};
void OnQuitSignal(int) {
    g_quitSignal = true;
}

std::string DefaultDataDir(const std::string& product) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return base + "/gamehost/" + product;
}

// Echoes the engine log to stderr, whatever the game does with the engine's default output.
int EchoLog() {
    static std::mutex mutex;
    return engine::EngineLog::AddThreadedListener(
        [](engine::LogType type, std::string_view message, std::string_view) {
            std::lock_guard lock(mutex);
            std::fprintf(stderr, "[%s] %.*s\n", engine::LogTypeName(type), static_cast<int>(message.size()),
                         message.data());
        });
}

}  // namespace

int RunGame(const RunOptions& options) {
    engine::EngineLog::SetDefaultOutput(false);
    engine::AppPackage package;
    std::string error;
    if (!engine::AppPackage::Open(options.package, package, error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    const std::string data = options.dataDir.empty() ? DefaultDataDir(package.productName) : options.dataDir;
    for (const char* folder : {"/files", "/cache"}) {
        std::error_code ec;
        std::filesystem::create_directories(data + folder, ec);
        if (ec) {
            std::fprintf(stderr, "gamehost: cannot create the data folder %s%s: %s\n", data.c_str(), folder,
                         ec.message().c_str());
            return kExitBadInput;
        }
    }
    package.Install();
    engine::Application::SetPersistentDataPath(data + "/files");
    engine::Application::SetTemporaryCachePath(data + "/cache");
    engine::Application::SetPlatform(options.platform);
    engine::Application::SetInternetReachability(options.network);
    RegisterAllComponents();
    InstallLuaBindings();
    if (options.hotReload) HotReloadCommand::Enable();

    const int echo = options.quiet ? 0 : EchoLog();
    int status = 0;
    {
        engine::Engine engine;
        if (!StartAudio("gamehost", options.audioOut, options.mute)) {
            status = kExitBadInput;
        } else if (!engine::SceneManager::LoadScene(package.scenes.front(), engine::LoadSceneMode::Single,
                                                    &error)) {
            std::fprintf(stderr, "gamehost: %s\n", error.c_str());
            status = kExitBadInput;
        } else {
            if (options.hotReload) {
                engine::Node* command = engine.CreateNode("HotReload");
                command->AddComponent<HotReloadCommand>();
                engine.DontDestroyOnLoad(command);
            }
            if (!AttachViews(engine, options.view, error)) {
                std::fprintf(stderr, "gamehost: %s\n", error.c_str());
                if (echo) engine::EngineLog::RemoveListener(echo);
                return kExitBadInput;
            }
            std::signal(SIGINT, OnQuitSignal);
            std::signal(SIGTERM, OnQuitSignal);
            engine.Run({options.frames, options.seconds, &g_quitSignal});
            status = engine.hasQuit() ? engine::Application::exitCode() : 0;
        }
    }
    if (!CloseAudio("gamehost") && status == 0) status = 1;
    if (echo) engine::EngineLog::RemoveListener(echo);
    return status;
}

}  // namespace app
