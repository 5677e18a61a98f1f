// Download throughput against the curl command-line tool, on the same loopback server and files:
//   one 256 MiB file written to disk           target >= 0.8x `curl -o`
//   200 files of 256 KiB through the batch     target >= 0.8x `curl --parallel --parallel-max 10`
// The batch is driven the way the frame driver does it, one UpdateDownloads() per frame; frames come
// every millisecond here (the transfer cost), and at 60 per second in the *_60fps run (what a game sees).
// BM_Ratios prints the ratios of the best iterations of the runs before it.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "assets/download.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "support/start_on_loopback.h"

namespace {
namespace fs = std::filesystem;
using Strata::Download;

constexpr std::size_t kBigSize = 256u << 20;
constexpr std::size_t kSmallSize = 256u << 10;
constexpr int kSmallCount = 200;
constexpr const char* kCurl = "/usr/bin/curl";

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    std::uint64_t x = 88172645463325252ull;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// The loopback server and the scratch folders, shared by every run of the program.
struct Bench {
    std::string big = Pattern(kBigSize);
    std::string small = big.substr(0, kSmallSize);
    std::uint32_t bigCrc = 0;
    std::uint32_t smallCrc = 0;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    fs::path dir = fs::temp_directory_path() / ("gamehost-bench-download-" + std::to_string(::getpid()));
    std::map<std::string, double> bytesPerSecond;

    Bench() {
        Strata::Logger::Loggable = false;  // one line per file would be measured too
        fs::create_directories(dir);
        {
            std::ofstream(dir / "ref", std::ios::binary) << big;
            bigCrc = Strata::Utility::ComputeCRC32((dir / "ref").string());
            std::ofstream(dir / "ref", std::ios::binary) << small;
            smallCrc = Strata::Utility::ComputeCRC32((dir / "ref").string());
        }
        server.set_keep_alive_max_count(1000);
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        Serve("/big", big);
        Serve(R"(/small/\d+)", small);
        port = testing_support::StartOnLoopback(server, thread, 1024);  // bursts of connects are not dropped
    }
    ~Bench() {
        server.stop();
        thread.join();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Serve(const std::string& pattern, const std::string& body) {
        server.Get(pattern, [&body](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body.data() + offset, std::min<std::size_t>(length, 1u << 20));
                });
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::string SmallUrl(int i) const { return Url("/small/" + std::to_string(i)); }
    std::string Fresh(const std::string& name) const {
        const fs::path folder = dir / name;
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        return folder.string();
    }
};

Bench& GetBench() {
    static Bench bench;
    return bench;
}

// Steps the download driver every `frame` until every download has completed.
bool RunBatch(const std::vector<Download::Ptr>& downloads, std::chrono::microseconds frame) {
    while (Download::Working() || !Download::Prepared().empty()) {
        Download::UpdateDownloads();
        std::this_thread::sleep_for(frame);
    }
    Download::UpdateDownloads();
    for (const auto& d : downloads)
        if (d->status() != Strata::DownloadStatus::Success) return false;
    return true;
}

using Clock = std::chrono::steady_clock;

// The fastest timed iteration of a run: the machine is shared, so the best case is the stable figure.
struct Best {
    double seconds = 0;
    Clock::time_point start;
    void Begin() { start = Clock::now(); }
    void End() {
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds == 0 || s < seconds) seconds = s;
    }
};

// Sets the byte rate of a run and keeps the rate of its best iteration for BM_Ratios.
void Record(benchmark::State& state, const std::string& name, std::size_t bytesPerIteration,
            const Best& best) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
    if (best.seconds > 0) {
        GetBench().bytesPerSecond[name] = static_cast<double>(bytesPerIteration) / best.seconds;
        state.counters["best_MiB/s"] = static_cast<double>(bytesPerIteration) / best.seconds / (1 << 20);
    }
}

void BigFile(benchmark::State& state, bool checkCrc) {
    Bench& b = GetBench();
    const std::string out = b.Fresh("ours") + "/big.bin";
    Best best;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        best.Begin();
        auto d = Download::DownloadAsync(b.Url("/big"), out, {}, kBigSize, checkCrc ? b.bigCrc : 0);
        if (!RunBatch({d}, std::chrono::microseconds(1000))) state.SkipWithError(d->error().c_str());
        best.End();
    }
    Record(state, checkCrc ? "big+crc" : "big", kBigSize, best);
}

void BM_Download_BigFile(benchmark::State& state) {
    BigFile(state, false);
}
void BM_Download_BigFileWithCrc(benchmark::State& state) {
    BigFile(state, true);
}

void BM_Curl_BigFile(benchmark::State& state) {
    Bench& b = GetBench();
    if (!fs::exists(kCurl)) return state.SkipWithError("no /usr/bin/curl");
    const std::string out = b.Fresh("curl") + "/big.bin";
    const std::string command = std::string(kCurl) + " -s -S -o " + out + " " + b.Url("/big");
    Best best;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        best.Begin();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        best.End();
    }
    Record(state, "curl big", kBigSize, best);
}

void Batch(benchmark::State& state, std::chrono::microseconds frame, const std::string& name) {
    Bench& b = GetBench();
    Best best;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = b.Fresh("ours");
        state.ResumeTiming();
        best.Begin();
        std::vector<Download::Ptr> downloads;
        for (int i = 0; i < kSmallCount; ++i)
            downloads.push_back(Download::DownloadAsync(b.SmallUrl(i), out + "/" + std::to_string(i), {},
                                                        kSmallSize, b.smallCrc));
        if (!RunBatch(downloads, frame)) state.SkipWithError("a download failed");
        best.End();
    }
    Record(state, name, kSmallSize * kSmallCount, best);
}

void BM_Download_Batch(benchmark::State& state) {
    Batch(state, std::chrono::microseconds(1000), "batch");
}
void BM_Download_Batch_60fps(benchmark::State& state) {
    Batch(state, std::chrono::microseconds(16667), "batch 60fps");
}

void BM_Curl_Batch(benchmark::State& state) {
    Bench& b = GetBench();
    if (!fs::exists(kCurl)) return state.SkipWithError("no /usr/bin/curl");
    const std::string config = (b.dir / "batch.curl").string();
    const std::string command =
        std::string(kCurl) + " -s -S --no-progress-meter --parallel --parallel-max 10 -K " + config;
    Best best;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = b.Fresh("curl");
        {
            std::ofstream cfg(config);
            for (int i = 0; i < kSmallCount; ++i)
                cfg << "url = \"" << b.SmallUrl(i) << "\"\noutput = \"" << out << "/" << i << "\"\n";
        }
        state.ResumeTiming();
        best.Begin();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        best.End();
    }
    Record(state, "curl batch", kSmallSize * kSmallCount, best);
}

// Our byte rate over curl's for each pair of runs above.
void BM_Ratios(benchmark::State& state) {
    auto& rates = GetBench().bytesPerSecond;
    for (auto _ : state) {
    }
    auto ratio = [&](const char* ours, const char* curl) {
        return rates.count(ours) && rates.count(curl) ? rates[ours] / rates[curl] : 0.0;
    };
    state.counters["big"] = ratio("big", "curl big");
    state.counters["big_crc"] = ratio("big+crc", "curl big");
    state.counters["batch"] = ratio("batch", "curl batch");
    state.counters["batch_60fps"] = ratio("batch 60fps", "curl batch");
}

}  // namespace

// Registered in this order so that BM_Ratios runs last and sees the other runs' figures.
BENCHMARK(BM_Curl_BigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Download_BigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Download_BigFileWithCrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Curl_Batch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Download_Batch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Download_Batch_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Ratios)->Iterations(1);
