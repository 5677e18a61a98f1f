#include "demo_command.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/audio_output.h"
#include "app/exec_script.h"
#include "app/run_game.h"
#include "app/terminal_view.h"
#include "app/wiring.h"
#include "assets/download_versions.h"
#include "assets/utility.h"
#include "build_rules.h"
#include "content_build.h"
#include "demo_banner.h"
#include "devserver/dev_server.h"
#include "engine/app_package.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/scene_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "resources/object_pool_manager.h"
#include "sdk/native_library.h"
#include "startup/main.h"
#include "startup/strata_info.h"

namespace demo {
namespace {

using app::kExitBadInput;
using app::kExitTimeLimit;
using app::TerminalView;

namespace fs = std::filesystem;

// The program's start as the host can see it: static initialisation, before main runs.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

std::atomic<bool> g_stop{false};
void OnStopSignal(int) {
    g_stop = true;
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return base + "/gamehost/demo";
}

bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Newest (or oldest) modification time of the files below `folder`; nothing when it holds no file.
std::optional<fs::file_time_type> FileTimes(const fs::path& folder, bool newest) {
    std::optional<fs::file_time_type> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const auto time = it->last_write_time(ec);
        if (!ec && (!out || (newest ? time > *out : time < *out))) out = time;
    }
    return out;
}

// Builds `content` into `output` unless every output file is newer than every content file.
bool PackContent(const fs::path& content, const fs::path& output, std::string& error) {
    const auto contentTime = FileTimes(content, true);
    const auto outputTime = FileTimes(output, false);
    if (contentTime && outputTime && *outputTime > *contentTime && fs::exists(output / "app" / "app.json"))
        return true;
    pack::BuildOptions options;
    options.contentFolder = content.string();
    options.outputFolder = output.string();
    pack::BuildResult result;
    if (pack::BuildContent(options, result, error)) return true;
    error = "cannot pack " + content.string() + ": " + error;
    return false;
}

// Counts the content files the update server sent, from its request lines ("GET /PATH STATUS (RANGE)").
class FetchCounter {
  public:
    FetchCounter(fs::path root, std::string manifest)
        : m_root(std::move(root)), m_manifest(std::move(manifest)) {}

    // Bundles and the bundle pack; the version file and the manifest copies are bookkeeping, and the
    // web service's pictures are not content.
    bool IsContent(const std::string& path) const {
        if (path.starts_with("/web/")) return false;
        const std::string name = path.substr(path.find_last_of('/') + 1);
        return !name.ends_with(".version") && name != m_manifest && !name.starts_with(m_manifest + "_");
    }

    void OnRequest(const std::string& line) {
        std::istringstream in(line);
        std::string method, path;
        int status = 0;
        in >> method >> path >> status;
        if (method != "GET" || (status != 200 && status != 206) || !IsContent(path)) return;
        std::error_code ec;
        const std::uint64_t size = fs::file_size(m_root / fs::path(path).relative_path(), ec);
        if (ec) return;
        std::lock_guard lock(m_mutex);
        ++m_files;
        m_bytes += status == 206 ? RangeLength(line, size) : size;
    }

    int files() const {
        std::lock_guard lock(m_mutex);
        return m_files;
    }
    std::uint64_t bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

  private:
    // Length of "(bytes=A-B)", "(bytes=A-)" or "(bytes=-N)" within a file of `size` bytes.
    static std::uint64_t RangeLength(const std::string& line, std::uint64_t size) {
        unsigned long long first = 0, last = size ? size - 1 : 0, suffix = 0;
        const size_t at = line.find("(bytes=");
        if (at == std::string::npos) return size;
        const char* range = line.c_str() + at + 7;
        if (std::sscanf(range, "-%llu", &suffix) == 1) return std::min<std::uint64_t>(suffix, size);
        const int read = std::sscanf(range, "%llu-%llu", &first, &last);
        if (read < 1 || first >= size) return 0;
        last = std::min<unsigned long long>(last, size - 1);
        return last >= first ? last - first + 1 : 0;
    }

    fs::path m_root;
    std::string m_manifest;
    mutable std::mutex m_mutex;
    int m_files = 0;
    std::uint64_t m_bytes = 0;
};

struct DemoPaths {
    fs::path content = GAMEHOST_DEMO_DIR;  // the demo content of the source tree
    fs::path data;
    fs::path app() const { return data / "pack" / "v1" / "app"; }
    fs::path serverRoot() const { return data / "pack" / "v2" / "Bundles"; }
};

// The answers name the game server by "gameServer" and "gamePort"; they get the local one.
void PointAnswersAtGameServer(devserver::WebAnswers& answers, int port) {
    for (devserver::WebAnswer& a : answers.answers) {
        if (!a.answer.is_object()) continue;
        if (a.answer.contains("gamePort")) a.answer["gamePort"] = std::to_string(port);
        if (a.answer.contains("gameServer")) a.answer["gameServer"] = devserver::kHost;
    }
}

// The local servers of the demo: the game server, then the update server and web service whose answers
// name the game server's port.
struct LocalServers {
    std::unique_ptr<devserver::GameServer> game;
    std::unique_ptr<devserver::DevServer> web;
    void Stop() {
        if (web) web->Stop();
        if (game) game->Stop();
    }
};

bool StartServers(const DemoPaths& paths, FetchCounter& counter, LocalServers& out, std::string& error) {
    devserver::Options options;
    options.root = paths.serverRoot();
    error = devserver::LoadWebAnswers(paths.content / "server" / "web_answers.json", options.webAnswers);
    std::string script;
    if (error.empty() && !ReadFile(paths.content / "server" / "game_script.json", script))
        error = "cannot read " + (paths.content / "server" / "game_script.json").string();
    if (error.empty()) error = devserver::ParseGameScript(script, options.gameScript);
    if (!error.empty()) return false;
    options.log = [&counter](const std::string& line) { counter.OnRequest(line); };
    // The game server binds port 0 and tells the port it got: no probe that another program could race.
    out.game = std::make_unique<devserver::GameServer>(options.gameScript, options.log);
    error = out.game->Start(0);
    if (!error.empty()) return false;
    PointAnswersAtGameServer(options.webAnswers, out.game->Port());
    out.web = std::make_unique<devserver::DevServer>(std::move(options));
    error = out.web->Start();
    return error.empty();
}

// The package's game configuration with "gameUrl" pointing at the local web service, as the override
// "gameconfigEx.json" of the persistent data folder.
bool WriteGameConfig(const DemoPaths& paths, const std::string& gameUrl, std::string& error) {
    std::string text;
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    if (ReadFile(paths.app() / "assets" / ResManager::PathConst::GAME_CONFIG_FILE_NAME, text))
        config = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!config.is_object()) config = nlohmann::ordered_json::object();
    config["gameUrl"] = gameUrl;
    const fs::path path = paths.data / "files" / ResManager::PathConst::GAME_CONFIG_FILE_NAME_EX;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << config.dump(2) << "\n";
    if (out.flush()) return true;
    error = "cannot write " + path.string();
    return false;
}

bool Prepare(const DemoPaths& paths, std::string& error) {
    std::error_code ec;
    for (const char* sub : {"files", "cache", "pack"}) fs::create_directories(paths.data / sub, ec);
    if (ec) {
        error = "cannot create the data folder " + paths.data.string() + ": " + ec.message();
        return false;
    }
    return PackContent(paths.content / "v1", paths.data / "pack" / "v1", error) &&
           PackContent(paths.content / "v2", paths.data / "pack" / "v2", error) &&
           WriteBanner(paths.serverRoot() / kBannerPath, error);
}

// When the login screen opened, counted from the program's start, split into the fixed wait of the
// start-up notice and the rest: the host's own start-up and, on a first run, the update. The processor
// time (all threads, the local servers' included) shows how much of the rest was work and how much
// waiting for frames.
void PrintLoginTime(double notice) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programStart).count();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf(
        "gamehost demo: login screen after %.3f s: %.1f s start-up notice + %.0f ms (processor %.0f ms)\n",
        seconds, notice, (seconds - notice) * 1000, cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
    std::fflush(stdout);
}

// Prints how the run ended and returns the exit status: the game's own when it quit, else 0 when the
// login screen was reached and 124 (time limit) or 1 (stopped by a signal) when not.
int Outcome(const TerminalView& view, bool quit, double limit) {
    const char* where = view.loginReached() ? "after" : "before";
    if (quit && view.cancelled()) {
        std::printf("gamehost demo: download cancelled, the game quit (status %d)\n",
                    engine::Application::exitCode());
    } else if (quit) {
        std::printf("gamehost demo: the game ended %s the login screen (status %d)\n", where,
                    engine::Application::exitCode());
    } else if (g_stop) {
        std::printf("gamehost demo: stopped %s the login screen\n", where);
    } else {
        std::printf("gamehost demo: time limit of %g s passed %s the login screen\n", limit, where);
    }
    if (quit) return engine::Application::exitCode();
    if (view.loginReached()) return 0;
    return g_stop ? 1 : kExitTimeLimit;
}

// Length of one frame at the current target frame rate, which the game raises as it starts; read every
// frame for that reason (60 per second when the target is not positive).
std::chrono::steady_clock::duration FrameTime() {
    const int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / fps));
}

// Frames in real time at the target frame rate, until the game quits, a signal arrives or `limit` seconds
// (when not negative) have passed. Returns the seconds run.
double RunFrames(engine::Engine& engine, double limit) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start - FrameTime();
    for (;;) {
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (g_stop || engine.hasQuit() || (limit >= 0 && elapsed >= limit)) return elapsed;
        engine.Tick(std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::sleep_until(now + FrameTime());
    }
}

// "pools: NAME I idle, A in use; ..." for the object pools the game left, or "pools: none".
std::string PoolCounts() {
    const auto* pools =
        host::AppFacade::Instance().GetManager<host::ObjectPoolManager>(host::ManagerName::ObjectPool);
    std::string line;
    if (pools) {
        for (const std::string& name : pools->PoolNames()) {
            const host::GameObjectPool* pool = pools->GetPool(name);
            line += (line.empty() ? "" : "; ") + name + " " + std::to_string(pool->GetPoolAvailableSize()) +
                    " idle, " + std::to_string(pool->GetPoolAciveSize()) + " in use";
        }
    }
    return "pools: " + (line.empty() ? std::string("none") : line);
}

// The platform SDK is this build's sandbox library, answering as server/sandbox.json says.
void UseSandboxSdk(const DemoPaths& paths) {
#ifdef GAMEHOST_KVOCORE_DIR
    Kvo::NativeLibrary::SetKvocoreFolder(GAMEHOST_KVOCORE_DIR);
#endif
    if (!std::getenv("KVOCORE_SANDBOX"))
        setenv("KVOCORE_SANDBOX", (paths.content / "server/sandbox.json").c_str(), 1);
}

// Runs the package's first scene with the terminal view until the login screen stands, the game quits or
// the time runs out. Returns the exit status.
int Play(const DemoOptions& options, const DemoPaths& paths, const FetchCounter& counter) {
    engine::AppPackage package;
    std::string error;
    if (!engine::AppPackage::Open(paths.app().string(), package, error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    package.Install();
    engine::Application::SetPersistentDataPath((paths.data / "files").string());
    engine::Application::SetTemporaryCachePath((paths.data / "cache").string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetInternetReachability(options.network);
    app::RegisterAllComponents();
    app::InstallLuaBindings();
    UseSandboxSdk(paths);

    engine::Engine engine;
    if (!app::StartAudio("gamehost demo", options.audioOut, options.mute)) return kExitBadInput;
    if (!engine::SceneManager::LoadScene(package.scenes.front(), engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    engine::Node* node = engine.CreateNode("TerminalView");
    TerminalView* view = node->AddComponent<TerminalView>();
    const double notice = host::Main::StartUpDelay();
    TerminalView::Settings settings;
    settings.answer = options.answer;
    settings.canAsk = isatty(STDIN_FILENO) != 0;
    settings.interactive = isatty(STDOUT_FILENO) != 0;
    settings.onLoginReached = [notice] { PrintLoginTime(notice); };
    view->Configure(std::move(settings));
    engine.DontDestroyOnLoad(node);
    if (!app::AttachViews(engine, options.view, error)) {
        std::fprintf(stderr, "gamehost demo: %s\n", error.c_str());
        return kExitBadInput;
    }

    const double seconds = RunFrames(engine, options.seconds);
    const std::string before = view->versionBefore();
    const std::string after = host::StrataInfo::GetVersion();
    std::printf("\n");
    const int status = Outcome(*view, engine.hasQuit(), options.seconds);
    std::printf("content version: %s -> %s\n", before.empty() ? "?" : before.c_str(), after.c_str());
    std::printf("fetched: %d files, %llu bytes (%s), up to %d at once (parallelDownloads)\n", counter.files(),
                static_cast<unsigned long long>(counter.bytes()),
                Strata::Utility::FormatBytes(counter.bytes()).c_str(),
                Strata::DownloadVersions::ParallelDownloads.load());
    std::printf("%s\n", PoolCounts().c_str());
    std::printf("time: %.1f s\n", seconds);
    std::printf("data folder: %s\n", paths.data.string().c_str());
    std::fflush(stdout);
    return status;
}

}  // namespace

int RunDemo(const DemoOptions& options) {
    engine::EngineLog::SetDefaultOutput(false);
    DemoPaths paths;
    paths.data = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    std::string error;
    pack::BuildRules rules;
    if (!Prepare(paths, error) || !pack::ReadBuildRules((paths.content / "v2").string(), rules, error)) {
        std::fprintf(stderr, "gamehost demo: %s\n", error.c_str());
        return kExitBadInput;
    }
    FetchCounter counter(paths.serverRoot(), rules.manifest);
    LocalServers servers;
    if (!StartServers(paths, counter, servers, error) ||
        !WriteGameConfig(paths, servers.web->BaseUrl() + "/", error)) {
        std::fprintf(stderr, "gamehost demo: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::printf("gamehost demo: web service and update server on %s, game server on port %d\n",
                servers.web->BaseUrl().c_str(), servers.game->Port());
    std::fflush(stdout);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    int status = Play(options, paths, counter);
    if (!app::CloseAudio("gamehost demo") && status == 0) status = 1;
    servers.Stop();
    return status;
}

}  // namespace demo
