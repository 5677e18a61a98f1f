// The log facility: the caller's cost per record from several threads, and the writer's lines per second
// against a plain format-write-flush-per-line loop in the same program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "diag/q_file_log_output.h"
#include "diag/q_log.h"
#include "engine/application.h"
#include "engine/engine.h"

namespace {
namespace fs = std::filesystem;

fs::path BenchFolder() {
    fs::path p = fs::temp_directory_path() / "gamehost-bench-log";
    fs::create_directories(p);
    return p;
}

// Caller cost through the whole path: engine log -> facility -> file output enqueue.
void BM_LogCallerThroughEngineLog(benchmark::State& state) {
    static engine::Engine* e = nullptr;
    if (state.thread_index() == 0) {
        engine::EngineLog::SetDefaultOutput(false);
        engine::Application::SetPersistentDataPath(BenchFolder().string());
        e = new engine::Engine();
        e->CreateNode("log")->AddComponent<host::QLog>();
    }
    const std::string message = "a log record of ordinary length, with a number 12345";
    for (auto _ : state) engine::EngineLog::Log(message);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete e;  // closes the file after the writer has drained the queue
        e = nullptr;
    }
}
BENCHMARK(BM_LogCallerThroughEngineLog)->Threads(1)->Threads(4)->UseRealTime();

// Caller cost of the file output alone: one record, one lock, one enqueue.
void BM_LogCallerFileOutput(benchmark::State& state) {
    static host::QFileLogOutput* out = nullptr;
    if (state.thread_index() == 0) out = new host::QFileLogOutput(BenchFolder().string());
    const std::string message = "a log record of ordinary length, with a number 12345";
    for (auto _ : state) out->Log({message, "", host::LogLevel::LOG});
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete out;
        out = nullptr;
    }
}
BENCHMARK(BM_LogCallerFileOutput)->Threads(1)->Threads(4)->UseRealTime();

constexpr int kLines = 200000;

// Writer throughput: hand in a batch, then time until the writer has written it all.
void BM_WriterLines(benchmark::State& state) {
    const std::string message = "a log record of ordinary length, with a number 12345";
    for (auto _ : state) {
        state.PauseTiming();
        host::QFileLogOutput out(BenchFolder().string());
        state.ResumeTiming();
        for (int i = 0; i < kLines; ++i) out.Log({message, "", host::LogLevel::LOG});
        out.Close();  // returns once every record is written
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_WriterLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: format the same line and write and flush it, one line at a time, on one thread.
void BM_PlainWriteFlushLoop(benchmark::State& state) {
    const std::string message = "a log record of ordinary length, with a number 12345";
    const std::string path = (BenchFolder() / "plain.txt").string();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        for (int i = 0; i < kLines; ++i) {
            std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &local);
            std::fprintf(f, "%s \t %s\n", stamp, message.c_str());
            std::fflush(f);
        }
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PlainWriteFlushLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
