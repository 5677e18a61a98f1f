// The update survives a kill at any moment: `gamehost run` updates the demo from its built-in version 1
// to version 2 served by a local devserver and is killed with SIGKILL at chosen moments (while the
// manifest arrives, between bundles, between the download and the switch, between the manifest's two
// files, during the clean-up) and at random ones while bundles stream; each time it is run again and must
// complete: content version 2, every file of the manifest with its size and CRC, no temporary or partial
// file left, the login screen reached. Four trials run at once to keep the test short.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string_view>
#include <thread>

#include "assets/manifest.h"
#include "assets/manifest_version_file.h"
#include "assets/player_settings.h"
#include "assets/utility.h"
#include "content_build.h"
#include "devserver/dev_server.h"
#include "engine/engine_log.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// When to kill: at the `count`-th log line containing `marker`, or `delay` after the start.
struct KillPoint {
    std::string marker;
    int count = 1;
    std::chrono::milliseconds delay{0};
    std::string name() const {
        return marker.empty() ? "at " + std::to_string(delay.count()) + " ms"
                              : "at \"" + marker + "\" #" + std::to_string(count);
    }
};

struct ChildRun {
    int status = -1;
    bool killed = false;
    std::string log;  // stdout and stderr
};

// Runs `gamehost run APP --data DATA`, killing it at `kill` when given.
ChildRun RunGamehost(const std::string& app, const std::string& data, const KillPoint* kill) {
    int pipeFds[2];
    ChildRun run;
    if (pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = {GAMEHOST_EXE, "run", app, "--data", data, "--seconds", "20"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's stdout is a pipe, so the scripts' prints sit in its buffer until a normal exit; a leak
    // report of the sanitizer build would end it without flushing (the leak it finds is the TLS
    // library's one-time set-up).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("ASAN_OPTIONS=")) env.emplace_back(*e);
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, GAMEHOST_EXE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    const auto start = Clock::now();
    int seen = 0;
    std::size_t scanned = 0;
    char buffer[4096];
    for (;;) {
        if (kill && !run.killed && kill->marker.empty()) {
            // Wait for output or the moment, whichever is first.
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(pipeFds[0], &fds);
            const auto left =
                kill->delay - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            timeval timeout{0, static_cast<suseconds_t>(std::max<long>(0, left.count()) * 1000)};
            if (select(pipeFds[0] + 1, &fds, nullptr, nullptr, &timeout) == 0) {
                ::kill(pid, SIGKILL);
                run.killed = true;
                continue;
            }
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.log.append(buffer, static_cast<std::size_t>(n));
        if (kill && !run.killed && !kill->marker.empty()) {
            for (std::size_t at; (at = run.log.find(kill->marker, scanned)) != std::string::npos;) {
                scanned = at + kill->marker.size();
                if (++seen == kill->count) {
                    ::kill(pid, SIGKILL);
                    run.killed = true;
                    break;
                }
            }
            if (!run.killed && run.log.size() > kill->marker.size())
                scanned = std::max(scanned, run.log.size() - kill->marker.size());
        }
    }
    close(pipeFds[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) run.killed = true;
    return run;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo built once: version 1 as the package (without its splash picture, so the start-up notice is
// short) and version 2 on the update server, which streams bundles slowly enough to be cut.
class KillTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::EngineLog::SetDefaultOutput(false);
        s_dir = new testing_support::TempDir();
        const fs::path demo = GAMEHOST_DEMO_DIR;
        fs::copy(demo / "v1", s_dir->path() / "c1", fs::copy_options::recursive);
        auto rules = nlohmann::ordered_json::parse(Read(s_dir->path() / "c1/build.json"));
        rules["app"]["streamingAssets"].erase("Splash.png");
        std::ofstream(s_dir->path() / "c1/build.json", std::ios::trunc) << rules.dump(2);
        for (const auto& [content, out] : {std::pair{s_dir->path() / "c1", s_dir->path() / "v1"},
                                           std::pair{demo / "v2", s_dir->path() / "v2"}}) {
            pack::BuildOptions options;
            options.contentFolder = content;
            options.outputFolder = out;
            pack::BuildResult result;
            if (!pack::BuildContent(options, result, s_error)) return;
        }
        devserver::Options options;
        options.root = s_dir->path() / "v2/Bundles";
        s_error = devserver::LoadWebAnswers(demo / "server/web_answers.json", options.webAnswers);
        if (!s_error.empty()) return;
        // The bundles stream at 2 MB/s; the manifest, its version file and the small bundles arrive in a
        // few milliseconds, the 1.1 MB bundle in about half a second.
        options.faults.push_back(devserver::Fault{.rateBytesPerSecond = 2'000'000});
        s_server = new devserver::DevServer(options);
        s_error = s_server->Start();
    }
    static void TearDownTestSuite() {
        if (s_server) s_server->Stop();
        delete s_server;
        delete s_dir;
    }
    void SetUp() override { ASSERT_EQ(s_error, ""); }

    static std::string App() { return (s_dir->path() / "v1/app").string(); }
    static std::string Server() { return (s_dir->path() / "v2/Bundles/Android").string(); }

    // A fresh data folder whose game configuration points at the local web service.
    static fs::path NewDataFolder(const std::string& name) {
        const fs::path data = s_dir->path() / "runs" / name;
        fs::remove_all(data);
        fs::create_directories(data / "files");
        auto config = nlohmann::ordered_json::parse(Read(App() + "/assets/gameconfig.json"));
        config["gameUrl"] = s_server->BaseUrl() + "/";
        std::ofstream(data / "files/gameconfigEx.json") << config.dump();
        return data;
    }

    // What a completed update leaves; "" when all is well, else the first thing that is not.
    static std::string CheckCompleted(const fs::path& data, const ChildRun& run) {
        if (run.log.find("[demo] Main: content version 2") == std::string::npos ||
            run.log.find("[demo] connecting to the game server") == std::string::npos)
            return "the login screen was not reached";
        const fs::path bundles = data / "files/Bundles";
        if (Read(bundles / "demo.version") != Read(Server() + "/demo.version"))
            return "the version file is not 2's";
        if (Read(bundles / "demo") != Read(Server() + "/demo")) return "the manifest is not 2's";
        Strata::Manifest manifest;
        if (!manifest.Load(Server() + "/demo").empty()) return "the server's manifest does not read";
        const auto builtin = Strata::PlayerSettings::Read(App() + "/assets/PlayerSettings.json").assets;
        for (const auto& bundle : manifest.bundles()) {
            if (std::find(builtin.begin(), builtin.end(), bundle.name) != builtin.end()) continue;
            const fs::path file = bundles / bundle.name;
            std::error_code ec;
            if (fs::file_size(file, ec) != bundle.size || ec) return bundle.name + " has the wrong size";
            if (Strata::Utility::ComputeCRC32(file.string()) != bundle.crc)
                return bundle.name + " has the wrong CRC";
        }
        for (const auto& entry : fs::recursive_directory_iterator(bundles)) {
            const std::string file = entry.path().filename().string();
            for (const char* temporary : {".part", ".validator", ".tmp", ".new"})
                if (file.ends_with(temporary)) return "left behind: " + entry.path().string();
            if (file == "welcome") return "version 1's bundle was not cleaned up";
        }
        return "";
    }

    static testing_support::TempDir* s_dir;
    static devserver::DevServer* s_server;
    static std::string s_error;
};

testing_support::TempDir* KillTest::s_dir = nullptr;
devserver::DevServer* KillTest::s_server = nullptr;
std::string KillTest::s_error;

TEST_F(KillTest, AnUpdateKilledAtAnyMomentCompletesAtTheNextStart) {
    const std::string url = s_server->BaseUrl() + "/Android/";
    std::vector<KillPoint> points = {
        {"Download " + url + "demo.version"},
        {"Success to download " + url + "demo.version"},
        {"Success to download " + url + "demo\n"},
        {"Success to download " + url + "ui/loading"},
        {"Success to download " + url + "ui/login"},
        {"Success to download " + url + "lua"},
        {"Success to download " + url + "news"},
        {"downloadAsync.status = Success"},
        {"Copy "},     // the manifest's copy is in, its version file not yet
        {"Copy ", 2},  // both are in: the clean-up comes next
        {"Lua.DoFile main before"},
        {"Load LocalBundle"},
    };
    // Random moments while the bundles stream (the start-up notice takes the first 1.5 s).
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> moment(1450, 2400);
    while (points.size() < 24) points.push_back({"", 1, std::chrono::milliseconds(moment(random))});

    std::mutex mutex;
    std::vector<std::string> failures;
    std::atomic<std::size_t> next{0};
    std::atomic<int> killedRuns{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < points.size();) {
            const KillPoint& point = points[i];
            const fs::path data = NewDataFolder("trial" + std::to_string(i));
            const ChildRun killed = RunGamehost(App(), data.string(), &point);
            if (killed.killed) ++killedRuns;
            const ChildRun again = RunGamehost(App(), data.string(), nullptr);
            const std::string problem = CheckCompleted(data, again);
            if (problem.empty()) continue;
            std::lock_guard lock(mutex);
            failures.push_back(point.name() + ": " + problem + "\n--- killed run:\n" +
                               killed.log.substr(0, 4000) + "\n--- run after:\n" + again.log.substr(0, 8000));
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) workers.emplace_back(worker);
    for (auto& w : workers) w.join();
    for (const auto& failure : failures) ADD_FAILURE() << failure;
    // Nearly every run must really have been killed mid-way (a marker after the update is rare).
    EXPECT_GE(killedRuns.load(), 20);
}

}  // namespace
