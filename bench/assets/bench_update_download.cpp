// Updates through DownloadVersions against the curl command-line tool, on the same loopback devserver and
// files, each run's figure beside its anchor from this program:
//   1,000 files of 8 KiB one after another at 60 fps   target <= 1,000 frames (curl one after another shown)
//   1,000 files of 8 KiB, 10 at once, at 60 fps        target >= 0.8x `curl --parallel --parallel-max 10`
//   200 files of 256 KiB, 10 at once, at 60 fps        target >= 0.8x `curl --parallel --parallel-max 10`
//   100,000 files already on the device (staged by a cut-off update), one at a time and 10 at once:
//                                                      target < 5 us of main-thread CPU time per file
// The curl runs fetch the same files with `curl -K` (one process, one file after another or 10 at once).
// A frame is one Download::UpdateDownloads() and one step of the operation, as the frame driver does it;
// 60 fps frames sleep to the next 1/60 s. BM_Ratios prints the ratios of the best iterations.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "assets/bundle_records.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/logger.h"
#include "assets/operation.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "devserver/dev_server.h"
#include "engine/engine_log.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Strata::Download;
using Strata::DownloadInfo;
using Strata::DownloadVersions;

constexpr const char* kCurl = "/usr/bin/curl";
constexpr int kSmallCount = 1000;
constexpr std::size_t kSmallSize = 8 << 10;
constexpr int kMediumCount = 200;
constexpr std::size_t kMediumSize = 256 << 10;
constexpr int kStagedCount = 100000;
constexpr std::size_t kStagedSize = 64;
constexpr auto kFrame60 = std::chrono::microseconds(16667);

std::string Pattern(std::size_t size, std::uint64_t seed) {
    std::string s(size, '\0');
    std::uint64_t x = 88172645463325252ull ^ (seed * 0x9E3779B97F4A7C15ull);
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        s[i] = static_cast<char>(x);
    }
    return s;
}

struct Set {
    std::string folder;  // under the served root
    int count;
    std::size_t size;
    std::vector<std::uint32_t> crcs;
};

struct Bench {
    fs::path dir = fs::temp_directory_path() / ("gamehost-bench-update-" + std::to_string(::getpid()));
    fs::path root = dir / "served";
    Set small{"s", kSmallCount, kSmallSize, {}};
    Set medium{"m", kMediumCount, kMediumSize, {}};
    std::unique_ptr<devserver::DevServer> server;
    std::map<std::string, double> seconds;  // best iteration of each run
    std::map<std::string, double> figures;

    Bench() {
        Strata::Logger::Loggable = false;
        engine::EngineLog::SetDefaultOutput(false);
        for (Set* set : {&small, &medium}) Write(*set);
        devserver::Options options;
        options.root = root;
        server = std::make_unique<devserver::DevServer>(options);
        if (const std::string error = server->Start(); !error.empty()) std::abort();
    }
    ~Bench() {
        server->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(Set& set) {
        fs::create_directories(root / set.folder);
        for (int i = 0; i < set.count; ++i) {
            const std::string body = Pattern(set.size, static_cast<std::uint64_t>(i) + set.size);
            const fs::path path = root / set.folder / std::to_string(i);
            std::ofstream(path, std::ios::binary) << body;
            set.crcs.push_back(Strata::Utility::ComputeCRC32(path.string()));
        }
    }
    std::string Url(const Set& set, int i) const {
        return server->BaseUrl() + "/" + set.folder + "/" + std::to_string(i);
    }
    std::string Fresh(const std::string& name) const {
        const fs::path folder = dir / name;
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        return folder.string();
    }
    void Keep(const std::string& name, double s) {
        auto& best = seconds[name];
        if (best == 0 || s < best) best = s;
    }
};

Bench& GetBench() {
    static Bench bench;
    return bench;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One frame of the frame driver for the operation.
void Frame(DownloadVersions& op) {
    Download::UpdateDownloads();
    op.Update();
}

std::shared_ptr<DownloadVersions> MakeUpdate(const Set& set, const std::string& data, int parallel) {
    DownloadVersions::ParallelDownloads = parallel;
    Strata::Versions::DownloadDataPath = data;
    Strata::BundleRecords::Reset();
    auto op = std::make_shared<DownloadVersions>();
    for (int i = 0; i < set.count; ++i) {
        DownloadInfo info;
        info.url = GetBench().Url(set, i);
        info.savePath = data + "/" + std::to_string(i);
        info.size = set.size;
        info.crc = set.crcs[static_cast<std::size_t>(i)];
        op->groups.push_back(std::move(info));
    }
    return op;
}

// False (the run skipped) when the update failed.
bool Finish(benchmark::State& state, DownloadVersions& op) {
    Download::UpdateDownloads();
    Download::ClearAllDownloads();
    Strata::Operation::ClearAll();
    if (op.status == Strata::OperationStatus::Success) return true;
    state.SkipWithError(op.error.c_str());
    return false;
}

// The update at 60 frames a second; the frame count of the best iteration goes to BM_Ratios.
void UpdateAt60(benchmark::State& state, const Set& set, int parallel, const std::string& name) {
    Bench& b = GetBench();
    for (auto _ : state) {
        state.PauseTiming();
        auto op = MakeUpdate(set, b.Fresh("data"), parallel);
        state.ResumeTiming();
        const auto start = Clock::now();
        op->Start();
        int frames = 0;
        int arrived = 0;  // frames until every file had arrived (the rest moves them into place)
        for (auto next = start; !op->isDone(); ++frames) {
            next += kFrame60;
            std::this_thread::sleep_until(next);
            Frame(*op);
            if (!arrived && op->downloadedBytes == op->totalSize) arrived = frames + 1;
        }
        const double s = Since(start);
        state.counters["frames_to_arrive"] = arrived;
        if (b.seconds[name] == 0 || s < b.seconds[name]) b.figures[name + " frames"] = frames;
        b.Keep(name, s);
        state.counters["frames"] = frames;
        if (!Finish(state, *op)) break;
    }
    state.SetItemsProcessed(state.iterations() * set.count);
}

void Curl(benchmark::State& state, const Set& set, bool parallel, const std::string& name) {
    Bench& b = GetBench();
    if (!fs::exists(kCurl)) return state.SkipWithError("no /usr/bin/curl");
    const std::string config = (b.dir / "files.curl").string();
    const std::string command = std::string(kCurl) + " -s -S --no-progress-meter -f " +
                                (parallel ? "--parallel --parallel-max 10 " : "") + "-K " + config;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = b.Fresh("curl");
        {
            std::ofstream cfg(config);
            for (int i = 0; i < set.count; ++i)
                cfg << "url = \"" << b.Url(set, i) << "\"\noutput = \"" << out << "/" << i << "\"\n";
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        b.Keep(name, Since(start));
    }
    state.SetItemsProcessed(state.iterations() * set.count);
}

void BM_Curl_Small_OneAfterAnother(benchmark::State& state) {
    Curl(state, GetBench().small, false, "curl small");
}
void BM_Update_Small_OneAfterAnother_60fps(benchmark::State& state) {
    UpdateAt60(state, GetBench().small, 1, "update small");
}
void BM_Curl_Small_Parallel10(benchmark::State& state) {
    Curl(state, GetBench().small, true, "curl small parallel");
}
void BM_Update_Small_Parallel10_60fps(benchmark::State& state) {
    UpdateAt60(state, GetBench().small, 10, "update small parallel");
}
void BM_Curl_Batch_Parallel10(benchmark::State& state) {
    Curl(state, GetBench().medium, true, "curl batch parallel");
}
void BM_Update_Batch_Parallel10_60fps(benchmark::State& state) {
    UpdateAt60(state, GetBench().medium, 10, "update batch parallel");
}

// 100,000 files an earlier, cut-off update fetched to their staged paths: nothing is transferred, every
// file is checked and moved into place. Frames 1 ms apart (50 us one at a time, which takes a frame per
// file); the main thread's CPU time inside the frames (and the start), per file, is the figure.
void AlreadyComplete(benchmark::State& state, int parallel, const std::string& name) {
    const auto frameGap = std::chrono::microseconds(parallel > 1 ? 1000 : 50);
    Bench& b = GetBench();
    Set staged{"", kStagedCount, kStagedSize, {}};
    const std::string body = Pattern(kStagedSize, 7);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string data = b.Fresh("staged");
        { std::ofstream(data + "/ref", std::ios::binary) << body; }
        const std::uint32_t bodyCrc = Strata::Utility::ComputeCRC32(data + "/ref");
        staged.crcs.assign(kStagedCount, bodyCrc);
        for (int i = 0; i < kStagedCount; ++i)
            std::ofstream(DownloadVersions::StagedPath(data + "/" + std::to_string(i)), std::ios::binary)
                << body;
        auto op = MakeUpdate(staged, data, parallel);
        state.ResumeTiming();
        const auto start = Clock::now();
        double cpu = ThreadCpuSeconds();
        op->Start();
        cpu = ThreadCpuSeconds() - cpu;
        while (!op->isDone()) {
            const double frameStart = ThreadCpuSeconds();
            Frame(*op);
            cpu += ThreadCpuSeconds() - frameStart;
            std::this_thread::sleep_for(frameGap);
        }
        b.Keep(name, Since(start));
        auto& best = b.figures[name + " us/file"];
        const double perFile = cpu / kStagedCount * 1e6;
        if (best == 0 || perFile < best) best = perFile;
        state.counters["main_us_per_file"] = perFile;
        if (!Finish(state, *op)) break;
    }
    state.SetItemsProcessed(state.iterations() * kStagedCount);
}

void BM_Update_AlreadyComplete_OneAfterAnother(benchmark::State& state) {
    AlreadyComplete(state, 1, "complete");
}
void BM_Update_AlreadyComplete_Parallel10(benchmark::State& state) {
    AlreadyComplete(state, 10, "complete parallel");
}

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    Bench& b = GetBench();
    auto& s = b.seconds;
    // Speed ratios: curl's time over ours (1 = as fast as curl).
    auto ratio = [&](const char* ours, const char* curl) {
        return s[ours] > 0 && s[curl] > 0 ? s[curl] / s[ours] : 0.0;
    };
    state.counters["small_frames"] = b.figures["update small frames"];
    state.counters["small_vs_curl_one_by_one"] = ratio("update small", "curl small");
    state.counters["small_parallel_vs_curl"] = ratio("update small parallel", "curl small parallel");
    state.counters["batch_parallel_vs_curl"] = ratio("update batch parallel", "curl batch parallel");
    state.counters["complete_main_us_per_file"] = b.figures["complete us/file"];
    state.counters["complete_parallel_main_us_per_file"] = b.figures["complete parallel us/file"];
}

}  // namespace

// Registered in this order so that BM_Ratios runs last and sees the other runs' figures.
BENCHMARK(BM_Curl_Small_OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Update_Small_OneAfterAnother_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Curl_Small_Parallel10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Update_Small_Parallel10_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Curl_Batch_Parallel10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Update_Batch_Parallel10_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Update_AlreadyComplete_OneAfterAnother)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Update_AlreadyComplete_Parallel10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Ratios)->Iterations(1);
