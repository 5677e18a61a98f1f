// Manifest.Load of a content-sized manifest (100,000 assets, 10,000 bundles) beside the floor: reading
// the same file and cutting it into lines (views into one buffer; and, for comparison, std::getline
// into one string per line). The target is Load <= 3x the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/manifest.h"
#include "engine/engine_log.h"

namespace {

constexpr int kAssets = 100000;
constexpr int kBundles = 10000;

// Writes the generated manifest once per run and returns its path.
const std::string& ManifestPath() {
    static const std::string path = [] {
        engine::EngineLog::SetDefaultOutput(false);
        const auto file = std::filesystem::temp_directory_path() / "bench_assets_manifest";
        Strata::Manifest m;
        m.name = "bench";
        m.version = 12;
        m.appVersion = "1.0.0";
        for (int i = 0; i < kAssets; ++i) {
            const int bundle = i % kBundles;
            m.AddAsset("Assets/ResSource/Module" + std::to_string(bundle / 100) + "/Group" +
                       std::to_string(bundle % 100) + "/asset_" + std::to_string(i) + ".prefab");
            m.GetAsset(m.allAssetPaths().back())->bundle = bundle;
        }
        for (int b = 0; b < kBundles; ++b) {
            Strata::BundleInfo info;
            info.name = "module" + std::to_string(b / 100) + "/group" + std::to_string(b % 100) + ".bundle";
            info.crc = 2654435761u * static_cast<unsigned>(b + 1);
            info.size = 100000 + static_cast<std::uint64_t>(b) * 37;
            for (int i = b; i < kAssets; i += kBundles) info.assets.push_back(i);
            if (b > 0) info.deps.push_back(b - 1);
            if (b > 1) info.deps.push_back(b / 2);
            m.AddBundle(std::move(info));
        }
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (!m.Save(file.string()).ok()) std::abort();
        return file.string();
    }();
    return path;
}

void BM_ManifestLoad(benchmark::State& state) {
    const std::string& path = ManifestPath();
    for (auto _ : state) {
        Strata::Manifest m;
        if (!m.Load(path).empty()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m.GetAsset("Assets/ResSource/Module3/Group7/asset_307.prefab"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadAndSplitLines(benchmark::State& state) {
    const std::string& path = ManifestPath();
    for (auto _ : state) {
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
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The same with the standard line reader, one std::string per line, for comparison.
void BM_ReadLinesWithGetline(benchmark::State& state) {
    const std::string& path = ManifestPath();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesWithGetline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestLoad)->Unit(benchmark::kMillisecond);

}  // namespace
