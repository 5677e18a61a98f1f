// One battle frame of the host, as the scripts drive it at 60 frames a second:
//   50 units, each a skeleton of 30 bones playing a looping animation on every bone;
//   20 line effects (10 chain lightnings anchored to units, 10 Bezier lines scrolling their texture);
//   100 pooled effects a second taken through the battle object manager and returned 0.5 s later.
// Each iteration is one frame: the hand-outs and returns due, the engine's frame (components, routines,
// pools' checks) and the world matrices of the scene brought up to date. Reported: the time per frame and
// its share of a 16.7 ms frame ("share_pct"). Target: under 20 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/content_fixture.h"
#include "assets/package_fixture.h"
#include "battle/battle_object_manager.h"
#include "battle/beizer_line.h"
#include "battle/uv_chain_lightning.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "resources/object_pool_manager.h"
#include "support/temp_dir.h"

namespace {

constexpr int kUnits = 50;
constexpr int kBones = 30;
constexpr int kLines = 20;
// At 60 frames a second this comes to about 1.67 effects a frame, so Frame() carries the fraction
// over to the next frame.
constexpr double kEffectsPerSecond = 100;
constexpr double kFrame = 1.0 / 60;
// 30 frames of 1/60 s are half a second. With 100 effects taken a second, about 50 are out at the
// same time.
constexpr int kEffectLifeFrames = 30;
constexpr double kFrameBudget = 0.0167;
const std::string kEffect = "Assets/ResSource/Effect/Hit.prefab";

// A chain of 30 bones, one slot per bone, and an "idle" animation rotating and moving every bone.
std::string SkeletonJson() {
    // The root bone has no parent and is written ahead of the loop, which adds bones from b1 on.
    // Each names the bone before it, so a parent precedes its child and b29 hangs below 29 others.
    std::string bones = R"({"name": "b0"})";
    std::string slots, skin, timelines;
    for (int i = 0; i < kBones; ++i) {
        const std::string bone = "b" + std::to_string(i);
        if (i > 0)
            bones +=
                R"(, {"name": ")" + bone + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "y": 4})";
        // The comma goes in front of every entry but the first, which keeps the JSON lists valid.
        // The attachment name "a" has to match the key under the same slot in the skin below.
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": ")" +
                 bone + R"(", "attachment": "a"})";
        skin += std::string(i ? ", " : "") + R"("s)" + std::to_string(i) +
                R"(": {"a": {"width": 4, "height": 4}})";
        // The rotation is back at 0 when the one-second loop ends, so it repeats without a jump.
        // The x offset ends at 1 and snaps back to 0.
        timelines +=
            std::string(i ? ", " : "") + "\"" + bone +
            R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 15}, {"time": 1, "angle": 0}],
                            "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 1, "y": 0}]})";
    }
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" + skin +
           R"(}}, "animations": {"idle": {"bones": {)" + timelines + "}}}}";
}

// The scene and its bookkeeping. The constructor does all the costly set-up, and Frame() then
// advances the scene by one frame per call.
struct Battle {
    Battle() {
        engine::EngineLog::SetDefaultOutput(false);
        const std::string error = assets_test::BuildContent(
            dir / "content", R"({"manifest": "bench", "version": 1, "appVersion": "1.0",
              "bundles": [{"name": "effects", "files": ["Assets/ResSource/Effect/*.prefab"], "builtin": true}],
              "app": {"productName": "Bench", "firstScene": "Boot/Boot.scene"}})",
            {{kEffect, R"({"name": "Hit", "children": [{"name": "Glow"}, {"name": "Ring"}]})"},
             {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
             {"gameconfig.json", "{}"}},
            dir / "out");
        // An empty string means success for both set-up steps. A failure throws, so the benchmark
        // cannot go on to time a half-built scene.
        if (!error.empty()) throw std::runtime_error(error);
        if (const std::string installError = assets_test::InstallBuiltPackage(dir / "out/app", dir, engine);
            !installError.empty())
            throw std::runtime_error(installError);

        engine.CreateNode("GameManager");
        auto& facade = host::AppFacade::Instance();
        facade.AddManager<host::ObjectPoolManager>(host::ManagerName::ObjectPool);
        battle = facade.AddManager<host::BattleObjectManager>(host::ManagerName::BattleObjectManager);
        host::BattlePrefabResInfo effect;
        effect->_modeName = "Hit";
        effect->_modePath = kEffect;
        // The roughly 50 effects out at once stay below this count of 60.
        effect->_count = 60;
        effect->_maxCount = 99;
        // The effect has to be registered before the pools are created from the preload data.
        battle->AddBattlePreloadData(effect);
        battle->CreateAllBattlePool();

        // The JSON is parsed once and all 50 units share the resulting skeleton data. Each unit
        // has its own animation state.
        auto data = std::make_shared<engine::SkeletonData>();
        std::string parseError;
        if (!engine::ParseSkeletonData(SkeletonJson(), "unit.skeleton", *data, parseError))
            throw std::runtime_error(parseError);
        engine::Node* field = engine.CreateNode("Battlefield");
        for (int i = 0; i < kUnits; ++i) {
            engine::Node* unit = engine.CreateNode("Unit" + std::to_string(i), field);
            // Units stand in rows of ten, 3 apart: unit 23 gets x = 9 and z = 6.
            unit->localPosition = {static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3};
            auto* skeleton = unit->AddComponent<engine::SkeletonAnimation>();
            skeleton->SetSkeletonData(data);
            skeleton->state()->SetAnimation(0, "idle", true);
            units.push_back(unit);
        }
        auto material = std::make_shared<engine::Material>();
        for (int i = 0; i < kLines; ++i) {
            engine::Node* node = engine.CreateNode("Line" + std::to_string(i), field);
            auto* line = node->AddComponent<engine::LineRenderer>();
            // Each line gets its own clone, so setting a property on one line's material leaves
            // the others alone.
            line->material = material->Clone();
            // Even lines are lightnings between neighbouring units, odd ones Bezier lines to the
            // unit 20 places on. The highest indices used are 19 and 39, so kUnits must stay at 40
            // or more for these look-ups.
            if (i % 2 == 0) {
                auto* lightning = node->AddComponent<host::UVChainLightning>();
                lightning->start = units[i];
                lightning->target = units[i + 1];
            } else {
                auto* bezier = node->AddComponent<host::BeizerLine>();
                bezier->_StartPos = units[i]->localPosition;
                bezier->_EndPos = units[i + 20]->localPosition;
                bezier->offsetXSpeed = 0.7f;
                bezier->_detail = 50;
            }
        }
        // One frame runs here so that the components' first-frame work stays out of the measured
        // time.
        engine.Step(kFrame);
    }

    // One frame: the effects due are taken and returned, then the frame runs.
    void Frame() {
        // The first call brings due to 1.67, takes one effect and keeps 0.67. The second reaches
        // 2.33, takes two and keeps 0.33.
        due += kEffectsPerSecond * kFrame;
        for (; due >= 1; due -= 1) {
            battle->GetBattlePoolObject(
                [this](engine::Node* go) {
                    // Only an object that was really handed out is recorded, so a null never
                    // reaches the return loop.
                    if (go) live.push_back({go, frame + kEffectLifeFrames});
                },
                "Hit", kEffect, 1, 10);
        }
        // All effects live equally long and are appended in frame order, so the front is the next
        // one due and the loop can stop at the first that is not. An effect taken in frame 0 goes
        // back in frame 30, before that frame's step.
        while (!live.empty() && live.front().returnAt <= frame) {
            battle->ReturnBattleObjectToPool("Hit(Clone)", live.front().go, true);
            live.pop_front();
        }
        engine.Step(kFrame);
        // This comes after the step because components may move nodes during it, and the matrices
        // have to reflect the final positions.
        engine::UpdateWorldMatrices(engine);
        ++frame;
    }

    // An effect that is out of the pool, with the number of the frame in which it goes back.
    struct Live {
        engine::Node* go;
        int64_t returnAt;
    };
    // Members are destroyed in reverse order, so the engine goes first and the folder holding its
    // installed package is removed after it.
    testing_support::TempDir dir;
    engine::Engine engine;
    host::BattleObjectManager* battle = nullptr;
    // The engine owns the nodes; these pointers are valid only as long as it lives.
    std::vector<engine::Node*> units;
    std::deque<Live> live;
    double due = 0;
    int64_t frame = 0;
};

void BM_BattleFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static scene is built on the first call only, and its live effects and frame number carry
    // over to later calls.
    static Battle battle;
    for (auto _ : state) battle.Frame();
    // The inverted rate is processor time divided by the frame budget, times 100. A frame that
    // costs 1.67 ms gives 10.
    state.counters["share_pct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudget / 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A snapshot after the last frame. It settles near 50 once 30 frames have run; a much lower
    // figure means that hand-outs failed.
    state.counters["effects_live"] = static_cast<double>(battle.live.size());
}
// Two seconds of measurement keep the weight of the first 30 frames small, while the number of
// live effects is still growing.
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
