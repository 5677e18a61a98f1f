// Object pools on a real template:
//   take and return one pooled node, per pair: the pool itself and through the manager (whose checks
//   start and stop with each pair), against a plain std::vector used as a stack of node pointers with
//   the same activate and deactivate calls. Target: the pool at most 2x the vector.
//   ReturnAllActiveGO of 10,000 active objects.
// Frames run every 1,000 pairs through the manager, as a game's would, so stopped checks are swept.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/content_fixture.h"
#include "assets/package_fixture.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "resources/game_object_pool.h"
#include "resources/object_pool_manager.h"
#include "support/temp_dir.h"

namespace {

const std::string kTemplate = "Assets/ResSource/Prefabs/Sparkle.prefab";

// The content, the engine with the asset system up and a manager, made once for the program.
struct World {
    World() {
        engine::EngineLog::SetDefaultOutput(false);
        const std::string error = assets_test::BuildContent(
            dir / "content", R"({"manifest": "bench", "version": 1, "appVersion": "1.0",
              "bundles": [{"name": "prefabs", "files": ["Assets/ResSource/Prefabs/*.prefab"], "builtin": true}],
              "app": {"productName": "Bench", "firstScene": "Boot/Boot.scene"}})",
            {{kTemplate, R"({"name": "Sparkle", "children": [{"name": "Glow"}]})"},
             {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
             {"gameconfig.json", "{}"}},
            dir / "out");
        if (!error.empty()) throw std::runtime_error(error);
        if (const std::string installError = assets_test::InstallBuiltPackage(dir / "out/app", dir, engine);
            !installError.empty())
            throw std::runtime_error(installError);
        manager = engine.CreateNode("GameManager")->AddComponent<host::ObjectPoolManager>();
    }
    testing_support::TempDir dir;
    engine::Engine engine;
    host::ObjectPoolManager* manager = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_VectorStackTakeAndReturn(benchmark::State& state) {
    World& world = TheWorld();
    engine::Node* root = world.manager->PoolRootObject();
    engine::Node* node = world.engine.CreateNode("Sparkle", root);
    world.engine.CreateNode("Glow", node);
    node->SetActive(false);
    std::vector<engine::Node*> stack{node};
    for (auto _ : state) {
        engine::Node* taken = stack.back();
        stack.pop_back();
        taken->SetActive(true);
        benchmark::DoNotOptimize(taken);
        taken->SetActive(false);
        stack.push_back(taken);
    }
    world.engine.DestroyImmediate(node);
}

void BM_PoolTakeAndReturn(benchmark::State& state) {
    World& world = TheWorld();
    host::GameObjectPool pool("Sparkle", kTemplate, 1, 10, world.manager->PoolRootObject(), false, nullptr,
                              false);
    for (auto _ : state) {
        engine::Node* taken = pool.NextAvailableObject();
        benchmark::DoNotOptimize(taken);
        pool.ReturnObjectToPool("Sparkle", taken, false);
    }
    pool.DestroyObject("Sparkle");
}

void BM_ManagerTakeAndReturn(benchmark::State& state) {
    World& world = TheWorld();
    host::ObjectPoolManager& manager = *world.manager;
    const std::string name = "Sparkle";
    manager.CreatePool(name, kTemplate, 10, false, 1, 10);
    int pairs = 0;
    for (auto _ : state) {
        engine::Node* taken = manager.GetObject(name);
        benchmark::DoNotOptimize(taken);
        manager.Release(name, taken, false);
        if (++pairs % 1000 == 0) world.engine.Step(1.0 / 60);
    }
    manager.DestroyObject("Sparkle");
    world.engine.Step(1.0 / 60);
}

void BM_ReturnAllActiveGO(benchmark::State& state) {
    World& world = TheWorld();
    const int count = static_cast<int>(state.range(0));
    host::GameObjectPool pool("Crowd", kTemplate, count, count, world.manager->PoolRootObject(), false,
                              nullptr, false);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) pool.NextAvailableObject();
        state.ResumeTiming();
        pool.ReturnAllActiveGO("Crowd");
    }
    state.SetItemsProcessed(state.iterations() * count);
    pool.DestroyObject("Crowd");
    world.engine.Step(1.0 / 60);
}

BENCHMARK(BM_VectorStackTakeAndReturn);
BENCHMARK(BM_PoolTakeAndReturn);
BENCHMARK(BM_ManagerTakeAndReturn);
BENCHMARK(BM_ReturnAllActiveGO)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
