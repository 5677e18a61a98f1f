// Start-up of `gamehost-demo` with everything already downloaded, as a player starts it: from the start of
// the process to the host's call of GlobalFunc.GoToLoginUI, less the fixed wait of the start-up notice
// (3.0 s with a splash picture, 1.5 s without). Target: under 100 ms.
//
// A first run fills a data folder (packs the demo, downloads content version 2, plays the session). Each
// measured run starts the executable on that folder and reads its stdout through a pipe. The demo prints
// and flushes "gamehost demo: login screen after ..." at the end of the frame in which the update screen
// handed over to the scripts, the frame of the GoToLoginUI call; the time that line arrives, less the
// notice it names, is the iteration's time. The run is then stopped with SIGTERM.
//
// Counters: to_login_ms (process start to the line), notice_ms, host_reported_ms (the demo's own figure,
// counted from its static initialisation), processor_ms (the process's processor time until then, all
// threads, the in-process local servers included).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the demo says when the login screen opened.
struct LoginLine {
    double seconds = 0;      // after the program's start, as the demo measures it
    double notice = 0;       // the start-up notice's fixed wait, seconds
    double restMs = 0;       // the rest, as the demo measures it
    double processorMs = 0;  // processor time of the process until then
};

std::optional<LoginLine> ParseLoginLine(const char* line) {
    LoginLine l;
    if (std::sscanf(
            line,
            "gamehost demo: login screen after %lf s: %lf s start-up notice + %lf ms (processor %lf ms)",
            &l.seconds, &l.notice, &l.restMs, &l.processorMs) != 4)
        return std::nullopt;
    return l;
}

// One run of `gamehost-demo --data DATA`: stdout through a pipe, stdin and stderr on /dev/null.
class DemoRun {
  public:
    explicit DemoRun(const fs::path& data) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string dataArg = data.string();
        std::vector<char*> argv = {const_cast<char*>(GAMEHOST_DEMO_EXE),
                                   const_cast<char*>("--data"),
                                   const_cast<char*>(dataArg.c_str()),
                                   const_cast<char*>("--seconds"),
                                   const_cast<char*>("60"),
                                   nullptr};
        start = Clock::now();
        if (posix_spawn(&m_pid, GAMEHOST_DEMO_EXE, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fdopen(fds[0], "r");
    }
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;
    ~DemoRun() { Finish(); }

    bool started() const { return m_pid > 0 && m_out; }

    // The next line of stdout, or nothing at its end.
    std::optional<std::string> ReadLine() {
        char* line = nullptr;
        size_t capacity = 0;
        const ssize_t n = getline(&line, &capacity, m_out);
        std::optional<std::string> out;
        if (n >= 0) out = std::string(line, static_cast<size_t>(n));
        std::free(line);
        return out;
    }

    void Stop() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }

    // Reads stdout to its end and returns the exit status (-1 when the run did not exit normally).
    int Finish() {
        if (m_out) {
            while (ReadLine()) {
            }
            std::fclose(m_out);
            m_out = nullptr;
        }
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return m_status;
    }

    Clock::time_point start;

  private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    int m_status = -1;
};

void BM_DemoStartUpDownloaded(benchmark::State& state) {
    testing_support::TempDir data;
    {
        DemoRun fill(data.path());
        if (!fill.started() || fill.Finish() != 0) {
            state.SkipWithError("the first run of gamehost demo failed");
            return;
        }
    }
    double toLogin = 0, notice = 0, reported = 0, processor = 0;
    for (auto _ : state) {
        DemoRun run(data.path());
        std::optional<LoginLine> login;
        Clock::time_point arrived;
        while (run.started() && !login) {
            const std::optional<std::string> line = run.ReadLine();
            if (!line) break;
            arrived = Clock::now();
            login = ParseLoginLine(line->c_str());
        }
        run.Stop();
        const int status = run.Finish();
        if (!login || status != 0) {
            state.SkipWithError("gamehost demo did not reach the login screen");
            return;
        }
        const double seconds = std::chrono::duration<double>(arrived - run.start).count();
        state.SetIterationTime(seconds - login->notice);
        toLogin += seconds * 1000;
        notice += login->notice * 1000;
        reported += login->restMs;
        processor += login->processorMs;
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["to_login_ms"] = benchmark::Counter(toLogin, average);
    state.counters["notice_ms"] = benchmark::Counter(notice, average);
    state.counters["host_reported_ms"] = benchmark::Counter(reported, average);
    state.counters["processor_ms"] = benchmark::Counter(processor, average);
}
BENCHMARK(BM_DemoStartUpDownloaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
