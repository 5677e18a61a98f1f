// Manifest.Load of content-sized manifests (100,000 assets in 10,000 bundles and 1,000,000 assets in
// 100,000 bundles), each against anchors measured in this program on the same file:
//   BM_ReadAndSplitLines  the floor: read the file into one buffer and cut it into line views
//   BM_ManifestLoad       Manifest.Load; "x_floor" = best Load / best floor          target <= 3x
//   BM_ManifestMemory     RSS added by a loaded manifest, in a fresh process; "x_file" = that RSS /
//                         the file's size (target <= 2x), "peak_x_file" the same for the peak during Load
//   BM_GetAsset, BM_GetBundle   lookups by path and by bundle name, hits in random order and misses
// The manifests are written by a child process into a temporary folder, so the writer's memory never
// counts towards the reader's. Times are the processor time of the best iteration of each run (the
// machine is shared, so wall time would count other programs' turns).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "assets/manifest.h"
#include "engine/engine_log.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// Processor time of this thread, system time included (the floor's read is mostly kernel work).
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kAssetsPerBundle = 10;

std::string AssetPath(int asset, int bundles) {
    const int bundle = asset % bundles;
    return "Assets/ResSource/Module" + std::to_string(bundle / 100) + "/Group" +
           std::to_string(bundle % 100) + "/asset_" + std::to_string(asset) + ".prefab";
}

std::string BundleName(int bundle) {
    return "module" + std::to_string(bundle / 100) + "/group" + std::to_string(bundle % 100) + ".bundle";
}

void WriteManifest(int assets, const std::string& file) {
    const int bundles = assets / kAssetsPerBundle;
    Strata::Manifest m;
    m.name = "bench";
    m.version = 12;
    m.appVersion = "1.0.0";
    for (int i = 0; i < assets; ++i) {
        const std::string path = AssetPath(i, bundles);
        m.AddAsset(path);
        m.GetAsset(path)->bundle = i % bundles;
    }
    for (int b = 0; b < bundles; ++b) {
        Strata::BundleInfo info;
        info.name = BundleName(b);
        info.crc = 2654435761u * static_cast<unsigned>(b + 1);
        info.size = 100000 + static_cast<std::uint64_t>(b) * 37;
        for (int i = b; i < assets; i += bundles) info.assets.push_back(i);
        if (b > 0) info.deps.push_back(b - 1);
        if (b > 1) info.deps.push_back(b / 2);
        m.AddBundle(std::move(info));
    }
    if (!m.Save(file).ok()) std::abort();
}

struct Bench {
    testing_support::TempDir dir;
    std::map<std::string, double> best;  // best iteration of each run, in seconds

    Bench() {
        engine::EngineLog::SetDefaultOutput(false);
        // Freed large blocks stay in the heap, so every iteration of the floor and of Load reuses warm
        // memory: both then measure their own work rather than the kernel mapping in fresh pages.
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }

    // The manifest of `assets` assets, written once per program.
    const std::string& Manifest(int assets) {
        auto& path = m_files[assets];
        if (!path.empty()) return path;
        path = dir / ("manifest_" + std::to_string(assets));
        const pid_t child = ::fork();
        if (child == 0) {
            WriteManifest(assets, path);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            std::abort();
        return path;
    }

    void Keep(const std::string& name, double seconds) {
        auto [it, added] = best.try_emplace(name, seconds);
        if (!added) it->second = std::min(it->second, seconds);
    }

  private:
    std::map<int, std::string> m_files;
};

Bench& GetBench() {
    static Bench b;
    return b;
}

std::string Key(const char* what, int assets) {
    return std::string(what) + "/" + std::to_string(assets);
}

void BM_ReadAndSplitLines(benchmark::State& state) {
    auto& b = GetBench();
    const int assets = static_cast<int>(state.range(0));
    const std::string& path = b.Manifest(assets);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        std::string buffer(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
            state.SkipWithError("read failed");
        std::fclose(file);
        std::vector<std::string_view> lines;
        const char* p = buffer.data();
        const char* end = p + buffer.size();
        while (p < end) {
            const char* lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf) lf = end;
            lines.emplace_back(p, static_cast<std::size_t>(lf - p));
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines.data());
        b.Keep(Key("floor", assets), ThreadSeconds() - start);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

// The same with the standard line reader, one std::string per line, for comparison.
void BM_ReadLinesWithGetline(benchmark::State& state) {
    const std::string& path = GetBench().Manifest(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void BM_ManifestLoad(benchmark::State& state) {
    auto& b = GetBench();
    const int assets = static_cast<int>(state.range(0));
    const std::string& path = b.Manifest(assets);
    const std::string probe = AssetPath(assets / 3, assets / kAssetsPerBundle);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        {
            Strata::Manifest m;
            if (!m.Load(path).empty()) state.SkipWithError("load failed");
            b.Keep(Key("load", assets), ThreadSeconds() - start);
            if (!m.GetAsset(probe)) state.SkipWithError("asset missing");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    const double floor = b.best[Key("floor", assets)];
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["load_ms"] = b.best[Key("load", assets)] * 1e3;
    state.counters["x_floor"] = floor > 0 ? b.best[Key("load", assets)] / floor : 0.0;
}

std::size_t ResidentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (!statm || std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
    if (statm) std::fclose(statm);
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Peak RSS of this process in bytes (VmHWM), after ResetPeak() the peak since then.
std::size_t PeakBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Memory {
    double added = 0;  // RSS with the manifest loaded, minus before
    double peak = 0;   // peak RSS during Load, minus before
};

constexpr const char* kMemoryVariable = "GAMEHOST_BENCH_MANIFEST_MEMORY";

// This program started with kMemoryVariable naming a manifest: a fresh process, whose heap no earlier
// run has shaped. It loads the manifest, writes a Memory to its standard output and ends before main.
[[maybe_unused]] const bool kMemoryChild = [] {
    const char* path = std::getenv(kMemoryVariable);
    if (!path) return false;
    engine::EngineLog::SetDefaultOutput(false);
    const std::size_t before = ResidentBytes();
    ResetPeak();
    Memory memory;
    Strata::Manifest m;
    if (!m.Load(path).empty()) ::_exit(1);
    memory.added = static_cast<double>(ResidentBytes()) - static_cast<double>(before);
    memory.peak = static_cast<double>(PeakBytes()) - static_cast<double>(before);
    benchmark::DoNotOptimize(m.GetBundle(0));
    ::_exit(::write(1, &memory, sizeof memory) == sizeof memory ? 0 : 1);
}();

Memory MeasureInChild(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    variables.push_back(std::string(kMemoryVariable) + "=" + path);
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, argv, env.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Memory memory;
    const bool got = ::read(pipeFds[0], &memory, sizeof memory) == sizeof memory;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return memory;
}

void BM_ManifestMemory(benchmark::State& state) {
    const std::string& path = GetBench().Manifest(static_cast<int>(state.range(0)));
    const auto fileBytes = static_cast<double>(fs::file_size(path));
    Memory memory;
    for (auto _ : state) memory = MeasureInChild(path);
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["rss_MB"] = memory.added / 1e6;
    state.counters["peak_MB"] = memory.peak / 1e6;
    state.counters["x_file"] = memory.added / fileBytes;
    state.counters["peak_x_file"] = memory.peak / fileBytes;
}

// Lookups on a loaded manifest: 4,096 hits in random order, then as many misses.
struct Loaded {
    Strata::Manifest manifest;
    std::vector<std::string> paths, missingPaths, bundleNames, missingBundles;

    explicit Loaded(int assets) {
        if (!manifest.Load(GetBench().Manifest(assets)).empty()) std::abort();
        const int bundles = assets / kAssetsPerBundle;
        std::mt19937 random(5);
        for (int i = 0; i < 4096; ++i) {
            paths.push_back(AssetPath(static_cast<int>(random() % assets), bundles));
            missingPaths.push_back(AssetPath(static_cast<int>(random() % assets), bundles) + ".meta");
            bundleNames.push_back(BundleName(static_cast<int>(random() % bundles)));
            missingBundles.push_back(BundleName(static_cast<int>(random() % bundles)) + "x");
        }
    }
};

Loaded& GetLoaded(int assets) {
    static std::map<int, std::unique_ptr<Loaded>> loaded;
    auto& l = loaded[assets];
    if (!l) l = std::make_unique<Loaded>(assets);
    return *l;
}

template <class Lookup>
void RunLookups(benchmark::State& state, const std::vector<std::string>& keys, bool hits, Lookup lookup) {
    std::size_t found = 0;
    for (auto _ : state)
        for (const auto& key : keys) found += lookup(key) != nullptr;
    if (found != (hits ? keys.size() * state.iterations() : 0)) state.SkipWithError("wrong lookup result");
    state.counters["ns/lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations() * keys.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GetAsset(benchmark::State& state) {
    auto& l = GetLoaded(static_cast<int>(state.range(0)));
    const bool hits = state.range(1) != 0;
    RunLookups(state, hits ? l.paths : l.missingPaths, hits,
               [&](const std::string& p) { return l.manifest.GetAsset(p); });
}

void BM_GetBundle(benchmark::State& state) {
    auto& l = GetLoaded(static_cast<int>(state.range(0)));
    const bool hits = state.range(1) != 0;
    RunLookups(state, hits ? l.bundleNames : l.missingBundles, hits,
               [&](const std::string& n) { return l.manifest.GetBundle(std::string_view(n)); });
}

BENCHMARK(BM_ReadAndSplitLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesWithGetline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetAsset)->ArgsProduct({{100000, 1000000}, {1, 0}});
BENCHMARK(BM_GetBundle)->ArgsProduct({{100000, 1000000}, {1, 0}});

}  // namespace
