// The cost of verification on an update of 10,000 bundles, each run against the same update without it, in
// this program and on the same loopback server:
//   download of 10,000 bundles of 1 KiB:  with CRC checks and records      target <= 1.15x without
//                                          with SHA-256 of every byte too   (reported)
//   the start-up check of 10,000 bundles on the device: size and record    target <= 1.15x size only
//   SHA-256 of a 64 MiB file (the download's digest)                       target >= 0.8x libsodium in memory
// The download is driven like the frame driver does, one UpdateDownloads() and one step of the operation
// per frame, frames back to back. BM_Ratios prints the ratios of the best iterations of the runs before it.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "assets/bundle_records.h"
#include "assets/content_signature.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/logger.h"
#include "assets/manifest_records.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/engine_log.h"
#include "support/start_on_loopback.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBundles = 10000;
constexpr std::size_t kBundleSize = 1024;
constexpr std::size_t kDigestSize = 64u << 20;

std::string Pattern(std::size_t size, std::uint64_t seed) {
    std::string s(size, '\0');
    std::uint64_t x = 88172645463325252ull ^ seed;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        s[i] = static_cast<char>(x);
    }
    return s;
}

struct Bench {
    std::string bundle = Pattern(kBundleSize, 1);
    std::uint32_t crc = 0;
    std::string sha256;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    fs::path dir = fs::temp_directory_path() / ("gamehost-bench-verify-" + std::to_string(::getpid()));
    std::map<std::string, double> seconds;  // best iteration of each run

    Bench() {
        Strata::Logger::Loggable = false;
        engine::EngineLog::SetDefaultOutput(false);
        fs::create_directories(dir / "data");
        Strata::Versions::DownloadDataPath = (dir / "data").string();
        std::ofstream(dir / "ref", std::ios::binary) << bundle;
        crc = Strata::Utility::ComputeCRC32((dir / "ref").string());
        sha256 = Strata::ContentSignature::Sha256(bundle);
        server.set_keep_alive_max_count(1);
        server.new_task_queue = [] { return new httplib::ThreadPool(8); };
        server.Get(R"(/b/\d+)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", "\"b\"");
            res.set_content(bundle, "application/octet-stream");
        });
        port = testing_support::StartOnLoopback(server, thread, 1024);  // bursts of connects are not dropped
    }
    ~Bench() {
        server.stop();
        thread.join();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Data(int i) const { return (dir / "data" / ("b" + std::to_string(i))).string(); }
    void EmptyData() {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        Strata::BundleRecords::Reset();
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

enum class Check { None, Crc, CrcAndSha256 };

void Update(benchmark::State& state, Check check, const std::string& name) {
    Bench& b = GetBench();
    for (auto _ : state) {
        state.PauseTiming();
        b.EmptyData();
        auto op = std::make_shared<Strata::DownloadVersions>();
        for (int i = 0; i < kBundles; ++i) {
            Strata::DownloadInfo info;
            info.url = "http://127.0.0.1:" + std::to_string(b.port) + "/b/" + std::to_string(i);
            info.savePath = b.Data(i);
            info.size = kBundleSize;
            info.crc = check == Check::None ? 0 : b.crc;
            info.sha256 = check == Check::CrcAndSha256 ? b.sha256 : "";
            op->groups.push_back(std::move(info));
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        op->Start();
        while (!op->isDone()) {
            Strata::Download::UpdateDownloads();
            op->Update();
        }
        b.Keep(name, std::chrono::duration<double>(Clock::now() - start).count());
        if (op->status != Strata::OperationStatus::Success) state.SkipWithError(op->error.c_str());
        Strata::Download::ClearAllDownloads();
    }
    state.SetItemsProcessed(state.iterations() * kBundles);
}

void BM_Update_NoVerification(benchmark::State& state) {
    Update(state, Check::None, "update");
}
void BM_Update_CrcAndRecords(benchmark::State& state) {
    Update(state, Check::Crc, "update+records");
}
void BM_Update_CrcRecordsAndSha256(benchmark::State& state) {
    Update(state, Check::CrcAndSha256, "update+records+sha256");
}

// The check as it was before the records: a refused name, a built-in bundle, the file's size.
bool SizeOnly(const Strata::BundleInfo& bundle) {
    if (!Strata::Versions::CheckBundleName(bundle.name)) return false;
    if (Strata::Versions::OfflineMode || Strata::Versions::IsPlayerAsset(bundle.name)) return true;
    std::error_code ec;
    const auto size = fs::file_size(Strata::Versions::GetDownloadDataPath(bundle.name), ec);
    return !ec && size == bundle.size;
}

// The start-up question "is every bundle current?" over 10,000 bundles on the device.
void Current(benchmark::State& state, bool records, const std::string& name) {
    Bench& b = GetBench();
    b.EmptyData();
    std::vector<Strata::BundleInfo> bundles(kBundles);
    for (int i = 0; i < kBundles; ++i) {
        std::ofstream(b.Data(i), std::ios::binary) << b.bundle;
        bundles[i].name = "b" + std::to_string(i);
        bundles[i].size = kBundleSize;
        bundles[i].crc = b.crc;
        Strata::BundleRecords::Add(bundles[i].name, b.crc, kBundleSize);
    }
    for (auto _ : state) {
        Strata::BundleRecords::Reset();  // a fresh start reads the records again
        const auto start = Clock::now();
        int current = 0;
        for (const auto& bundle : bundles) {
            current += records ? Strata::Versions::IsDownloaded(bundle) : SizeOnly(bundle);
        }
        b.Keep(name, std::chrono::duration<double>(Clock::now() - start).count());
        if (current != kBundles) state.SkipWithError("a bundle is not current");
    }
    state.SetItemsProcessed(state.iterations() * kBundles);
}

void BM_Current_SizeOnly(benchmark::State& state) {
    Current(state, false, "current");
}
void BM_Current_SizeAndRecord(benchmark::State& state) {
    Current(state, true, "current+records");
}

void BM_Sha256_Libsodium(benchmark::State& state) {
    Bench& b = GetBench();
    const std::string bytes = Pattern(kDigestSize, 2);
    unsigned char digest[crypto_hash_sha256_BYTES];
    for (auto _ : state) {
        const auto start = Clock::now();
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(digest);
        b.Keep("sha256 libsodium", std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kDigestSize));
}

void BM_Sha256_DownloadedFile(benchmark::State& state) {
    Bench& b = GetBench();
    const std::string path = (b.dir / "digest.bin").string();
    std::ofstream(path, std::ios::binary) << Pattern(kDigestSize, 2);
    Strata::ContentSignature::FileSha256(path);  // in the page cache, as a file just written is
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(Strata::ContentSignature::FileSha256(path));
        b.Keep("sha256 file", std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kDigestSize));
}

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    auto& s = GetBench().seconds;
    auto ratio = [&](const char* a, const char* b) { return s[a] > 0 && s[b] > 0 ? s[a] / s[b] : 0.0; };
    state.counters["records/none"] = ratio("update+records", "update");
    state.counters["sha256/none"] = ratio("update+records+sha256", "update");
    state.counters["current_records/size"] = ratio("current+records", "current");
    // Throughput ratio: the file digest's speed against libsodium's on memory.
    state.counters["sha256_file/libsodium"] = ratio("sha256 libsodium", "sha256 file");
}

}  // namespace

BENCHMARK(BM_Update_NoVerification)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Update_CrcAndRecords)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Update_CrcRecordsAndSha256)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Current_SizeOnly)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Current_SizeAndRecord)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_Libsodium)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_DownloadedFile)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Iterations(1);
