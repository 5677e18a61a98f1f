/*
 * Plays a packaged game from the start event to the end event and works out the exit status.
 * Preparation opens the package, sets up folders and settings, and registers components and Lua
 * bindings. Play then creates the engine, loads the first scene, attaches the views and runs
 * frames until a limit, a quit, a signal or a strict failure. One stop flag is shared by the
 * signal handler, the watch and the frame loop. The engine is destroyed before the audio is
 * closed, and the end event comes last.
 */
#include "app/run_game.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/audio_output.h"
#include "app/data_folder.h"
#include "app/hot_reload_command.h"
#include "app/run_events.h"
#include "app/run_watch.h"
#include "app/terminal_view.h"
#include "app/wiring.h"
#include "cli/version.h"
#include "engine/app_package.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/scene_manager.h"

namespace app {
namespace {

std::atomic<bool> g_stop{false};  // a quit signal or a failure under --strict
// Kept apart from g_stop, which a strict failure sets too, so that EndReason can tell the two
// causes apart.
std::atomic<bool> g_quitSignal{false};
void OnQuitSignal(int) {
    g_quitSignal = true;
    g_stop = true;
}

// Opens the package and prepares the application's folders and settings; false after printing why.
bool Prepare(const RunOptions& options, engine::AppPackage& package) {
    std::string error;
    if (!engine::AppPackage::Open(options.package, package, error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return false;
    }
    // The default folder is named after the product, so the package has to be open by now.
    const std::string data = options.dataDir.empty() ? DefaultDataDir(package.productName) : options.dataDir;
    if (!UseDataFolder(data, error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return false;
    }
    package.Install();
    engine::Application::SetPlatform(options.platform);
    engine::Application::SetInternetReachability(options.network);
    RegisterAllComponents();
    InstallLuaBindings();
    if (options.hotReload) HotReloadCommand::Enable();
    return true;
}

// The terminal view (and the source of the UI's events) on a node that survives scene changes.
void AttachTerminalView(engine::Engine& engine, const RunOptions& options, RunEvents& events,
                        RunWatch& watch) {
    engine::Node* node = engine.CreateNode("TerminalView");
    engine.DontDestroyOnLoad(node);
    TerminalView::Settings settings;
    settings.answer = options.answer;
    // Asking depends on stdin and interactive display on stdout, since either can be redirected
    // without the other.
    settings.canAsk = isatty(STDIN_FILENO) != 0;
    settings.interactive = isatty(STDOUT_FILENO) != 0;
    // When the events own stdout, the view stays hidden even without --quiet.
    settings.show = !options.quiet && !events.toStdout();
    settings.playerInWindow = options.view.window;
    settings.events = &events;
    // The callback holds a reference, so the watch must outlive the engine's nodes; Play declares
    // it before the engine for that.
    settings.onUpdateFailed = [&watch](const std::string& message) { watch.UpdateFailed(message); };
    node->AddComponent<TerminalView>()->Configure(std::move(settings));
}

// Runs the first frame (the first scene's start), then the rest, within the limits asked.
void RunFrames(engine::Engine& engine, const RunOptions& options, RunWatch& watch) {
    const auto start = std::chrono::steady_clock::now();
    // A limit of 0 frames skips even the first one; a negative limit means no limit.
    if (options.frames != 0) engine.Run({1, options.seconds, &g_stop});
    watch.FirstSceneStarted();
    if (engine.hasQuit() || g_stop) return;
    double seconds = options.seconds;
    // The first frame's time is taken off the limit: 10 s with 0.5 s used leaves 9.5 s. A negative
    // value means no limit and passes unchanged, so a used-up limit is held at 0 to keep it from
    // turning into one.
    if (seconds >= 0)
        seconds = std::max(
            0.0, seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // One frame has already run: a limit of 5 leaves 4. The lower bound of 0 keeps a limit of 0
    // from becoming -1, which would run without a frame limit.
    engine.Run({options.frames >= 0 ? std::max(0LL, options.frames - 1) : -1, seconds, &g_stop});
}

// Why the run ended, for the end event.
const char* EndReason(const engine::Engine& engine, const std::string& failure) {
    // The order decides when several causes hold: a strict failure wins over a signal, and a
    // signal over the game's own quit.
    if (!failure.empty()) return "strict";
    if (g_quitSignal) return "signal";
    if (engine.hasQuit()) return "quit";
    return "limit";
}

int Play(const RunOptions& options, const engine::AppPackage& package, RunEvents& events) {
    // Declared outside the engine's scope, so it still listens to the log while the engine is
    // created and destroyed.
    RunWatch watch({options.quiet, options.strict, &events}, g_stop);
    int status = 0;
    // This reason stands for each start-up step that fails below; only a run that reaches its
    // frames replaces it.
    std::string error, reason = "unusable input";
    {
        engine::Engine engine;
        if (!StartAudio("gamehost", options.audioOut, options.mute)) {
            status = kExitBadInput;
        } else if (!engine::SceneManager::LoadScene(package.scenes.front(), engine::LoadSceneMode::Single,
                                                    &error)) {
            std::fprintf(stderr, "gamehost: %s\n", error.c_str());
            status = kExitBadInput;
        } else if (!AttachViews(engine, options.view, error)) {
            std::fprintf(stderr, "gamehost: %s\n", error.c_str());
            status = kExitBadInput;
        } else {
            if (options.hotReload) {
                engine::Node* command = engine.CreateNode("HotReload");
                command->AddComponent<HotReloadCommand>();
                engine.DontDestroyOnLoad(command);
            }
            AttachTerminalView(engine, options, events, watch);
            // Installed just before the frames start, since it is the frame loop that reacts to
            // the flag.
            std::signal(SIGINT, OnQuitSignal);
            std::signal(SIGTERM, OnQuitSignal);
            RunFrames(engine, options, watch);
            const std::string failure = watch.failure();
            reason = EndReason(engine, failure);
            status = engine.hasQuit() ? engine::Application::exitCode() : 0;
            // A strict failure overrides the exit code of a game that has also quit.
            if (!failure.empty()) {
                std::fprintf(stderr, "gamehost: --strict: %s\n", failure.c_str());
                status = cli::kExitFailed;
            }
        }
    }
    // Audio is closed after failed starts too. A failure to close it changes the status only when
    // it would be 0, so an earlier cause is kept.
    if (!CloseAudio("gamehost") && status == 0) status = cli::kExitFailed;
    events.Write("end", {{"status", status}, {"reason", reason}});
    return status;
}

}  // namespace

int RunGame(const RunOptions& options) {
    // RunWatch echoes the log to stderr itself, so the engine's own output is turned off.
    engine::EngineLog::SetDefaultOutput(false);
    RunEvents events;
    std::string error;
    // Without an events path nothing is opened, and the later Write calls do nothing.
    if (!options.jsonEvents.empty() && !events.Open(options.jsonEvents, error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    events.Write("start", {{"package", options.package}, {"version", cli::kVersion}});
    engine::AppPackage package;
    if (!Prepare(options, package)) {
        // The start event is already written, so this early exit writes its end event as well.
        events.Write("end", {{"status", kExitBadInput}, {"reason", "unusable input"}});
        return kExitBadInput;
    }
    return Play(options, package, events);
}

}  // namespace app
