// Loadables and operations inside the frame's time slice (0.01 s). Figures are wall time:
//   BM_LoadingFrame/10000/C     one loading step with 10,000 loadables in flight whose update costs C µs:
//                               wall time of the frame (max_frame_ms must stay within 10 ms + one item),
//                               items advanced per frame, ns per item
//   BM_IdleUnload/10000         the idle step unloading 10,000 released assets: ns per item
//   BM_IdleWalk/10000           the idle step over 10,000 released assets still loading: ns per item
//   BM_GetDownloadSize/10000    sizing 10,000 bundles (half present on disk): frames needed, ns per bundle
//   BM_LoadObjectsSync/1000     Asset::Load of 1,000 small objects from one local bundle: µs per object
//                               (the first load, which opens the bundle, also on its own)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "assets/asset.h"
#include "assets/bundle.h"
#include "assets/get_download_size.h"
#include "assets/logger.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/application.h"
#include "engine/bundle_writer.h"
#include "engine/engine.h"

namespace {

namespace fs = std::filesystem;
using Strata::Asset;
using Strata::Loadable;
using Strata::Updater;
using Strata::Versions;
using Clock = std::chrono::steady_clock;

void Spin(double microseconds) {
    const auto end = Clock::now() + std::chrono::duration<double, std::micro>(microseconds);
    while (Clock::now() < end) {
    }
}

// Never finishes; each update costs `cost` µs.
class InFlight : public Loadable {
  public:
    static inline double cost = 0;
    static inline std::int64_t updates = 0;
    std::string_view typeName() const override { return "InFlight"; }

  protected:
    void OnUpdate() override {
        ++updates;
        if (cost > 0) Spin(cost);
    }
};

// Finishes as soon as it starts (OnLoad), or never (`hold`).
class Instant : public Asset {
  public:
    explicit Instant(bool hold) : m_hold(hold) {}
    std::string_view typeName() const override { return "Instant"; }

  protected:
    void OnLoad() override {
        if (!m_hold) Finish();
    }

  private:
    bool m_hold;
};

// A sandboxed application with an engine, shared by every run of the program.
struct App {
    fs::path dir = fs::temp_directory_path() / ("gamehost-bench-loadables-" + std::to_string(::getpid()));
    engine::Engine engine;

    App() {
        // Touches every list of the asset system first, so they outlive this object at exit.
        Versions::Reset();
        Strata::Logger::Loggable = false;  // a line per load and release would be measured too
        engine::Application::SetStreamingAssetsPath((dir / "app").string());
        engine::Application::SetPersistentDataPath((dir / "data").string());
        engine::Application::SetTemporaryCachePath((dir / "cache").string());
        Updater::EnsureCreated(engine);
    }
    ~App() {
        Versions::Reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Fresh() {
        Versions::Reset();
        Versions::InitializeOnLoad();
    }
};

App& TheApp() {
    static App app;
    return app;
}

// A frame's start, as the frame driver marks it.
void BeginFrame() {
    Updater::time = Updater::Now();
}

void BM_LoadingFrame(benchmark::State& state) {
    TheApp().Fresh();
    InFlight::cost = static_cast<double>(state.range(1));
    std::vector<std::shared_ptr<InFlight>> items(state.range(0));
    for (auto& item : items) {
        item = std::make_shared<InFlight>();
        item->Load();
    }
    double maxMs = 0;
    double totalNs = 0;
    std::int64_t frames = 0;
    InFlight::updates = 0;
    for (auto _ : state) {
        BeginFrame();
        const auto start = Clock::now();
        Loadable::UpdateLoadables();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        maxMs = std::max(maxMs, ns * 1e-6);
        totalNs += ns;
        ++frames;
    }
    state.counters["max_frame_ms"] = maxMs;
    state.counters["items_per_frame"] = static_cast<double>(InFlight::updates) / static_cast<double>(frames);
    state.counters["ns_per_item"] = totalNs / static_cast<double>(InFlight::updates);
    Versions::Reset();
}
BENCHMARK(BM_LoadingFrame)->Args({10000, 0})->Args({10000, 2})->Unit(benchmark::kMillisecond);

// Releases `count` assets onto the idle list; with `hold` they are still loading.
std::vector<std::shared_ptr<Instant>> IdleAssets(std::int64_t count, bool hold) {
    std::vector<std::shared_ptr<Instant>> assets(count);
    for (auto& asset : assets) {
        asset = std::make_shared<Instant>(hold);
        asset->Load();
        asset->Release();
    }
    return assets;
}

void BM_IdleUnload(benchmark::State& state) {
    TheApp().Fresh();
    std::int64_t items = 0;
    std::int64_t frames = 0;
    double totalNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto assets = IdleAssets(state.range(0), false);
        state.ResumeTiming();
        const auto start = Clock::now();
        while (assets.back()->status != Strata::LoadableStatus::Unloaded) {
            BeginFrame();
            Asset::UpdateAssets();
            ++frames;
        }
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        items += state.range(0);
        state.PauseTiming();
        Versions::Reset();  // the Loading list still holds the loads
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["ns_per_item"] = totalNs / static_cast<double>(items);
}
BENCHMARK(BM_IdleUnload)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IdleWalk(benchmark::State& state) {
    TheApp().Fresh();
    const auto assets = IdleAssets(state.range(0), true);
    double totalNs = 0;
    for (auto _ : state) {
        BeginFrame();
        const auto start = Clock::now();
        Asset::UpdateAssets();
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    state.counters["ns_per_item"] = totalNs / static_cast<double>(state.iterations() * state.range(0));
    Versions::Reset();
}
BENCHMARK(BM_IdleWalk)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GetDownloadSize(benchmark::State& state) {
    TheApp().Fresh();
    std::vector<Strata::BundleInfo> bundles(state.range(0));
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        bundles[i].name = "bundle" + std::to_string(i);
        bundles[i].size = 4;
        if (i % 2 == 0) std::ofstream(Versions::GetDownloadDataPath(bundles[i].name)) << "four";
    }
    std::int64_t frames = 0;
    double totalNs = 0;
    for (auto _ : state) {
        auto size = std::make_shared<Strata::GetDownloadSize>();
        for (const auto& bundle : bundles) size->bundles.push_back(&bundle);
        size->Start();
        const auto start = Clock::now();
        while (!size->isDone()) {
            BeginFrame();
            Strata::Operation::UpdateOperations();
            ++frames;
        }
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        BeginFrame();
        Strata::Operation::UpdateOperations();  // completes it
        benchmark::DoNotOptimize(size->totalSize);
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["ns_per_bundle"] = totalNs / static_cast<double>(state.iterations() * state.range(0));
    Versions::Reset();
}
BENCHMARK(BM_GetDownloadSize)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadObjectsSync(benchmark::State& state) {
    TheApp().Fresh();
    engine::BundleWriter writer;
    std::vector<std::string> paths;
    std::string error;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        paths.push_back("Assets/ResSource/Text/T" + std::to_string(i) + ".txt");
        writer.Add(paths.back(), engine::AssetType::Text, "text number " + std::to_string(i), error);
    }
    const std::string file = Versions::GetDownloadDataPath("texts");
    if (!writer.WriteFile(file, error)) return state.SkipWithError(error.c_str());
    auto manifest = std::make_shared<Strata::Manifest>();
    manifest->name = "game";
    Strata::BundleInfo info;
    info.name = "texts";
    info.size = fs::file_size(file);
    manifest->AddBundle(info);
    for (const auto& path : paths) manifest->AddAsset(path);
    Versions::Override(manifest);

    std::vector<std::shared_ptr<Asset>> loaded(paths.size());
    double totalNs = 0;
    double firstNs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        loaded[0] = Asset::Load(paths[0], engine::AssetType::Text);  // opens the bundle
        firstNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        for (std::size_t i = 1; i < paths.size(); ++i)
            loaded[i] = Asset::Load(paths[i], engine::AssetType::Text);
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        state.PauseTiming();
        for (const auto& asset : loaded)
            if (!asset || asset->status != Strata::LoadableStatus::SuccessToLoad)
                return state.SkipWithError("an object did not load");
        for (const auto& asset : loaded) asset->Release();
        while (!Strata::Bundle::Cache().empty()) TheApp().engine.Step(1.0 / 30);
        state.ResumeTiming();
    }
    state.counters["first_load_ms"] = firstNs * 1e-6 / static_cast<double>(state.iterations());
    state.counters["us_per_object"] =
        totalNs * 1e-3 / static_cast<double>(state.iterations() * state.range(0));
    Versions::Reset();
}
BENCHMARK(BM_LoadObjectsSync)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
