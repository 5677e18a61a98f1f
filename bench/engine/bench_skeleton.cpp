// 200 skeletons of 30 bones animated per frame: timeline sampling, pose and world transforms.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"

namespace {

constexpr int kSkeletons = 200;
constexpr int kBones = 30;

// A tree of 30 bones (each bone's parent is bone (i - 1) / 2), every bone rotated and moved by five keys.
std::shared_ptr<const engine::SkeletonData> MakeData() {
    // Bone 5 hangs from b2 and bone 29 from b14, which makes the tree five levels deep. As (i - 1)
    // / 2 is below i, a parent is always listed before its children.
    nlohmann::json j;
    j["bones"].push_back({{"name", "b0"}});
    nlohmann::json timelines = nlohmann::json::object();
    for (int i = 0; i < kBones; ++i) {
        if (i > 0)
            j["bones"].push_back(
                {{"name", "b" + std::to_string(i)}, {"parent", "b" + std::to_string((i - 1) / 2)}, {"x", 4}});
        nlohmann::json rotate = nlohmann::json::array(), translate = nlohmann::json::array();
        for (int k = 0; k < 5; ++k) {
            // The angle alternates between -10 and 10 degrees and is -10 at both time 0 and time
            // 1, so the rotation loops without a jump. The x offset climbs to 0.4 and then snaps
            // back.
            rotate.push_back({{"time", k * 0.25}, {"angle", (k % 2) * 20 - 10}});
            translate.push_back({{"time", k * 0.25}, {"x", k * 0.1}, {"y", 0}});
        }
        timelines["b" + std::to_string(i)] = {{"rotate", rotate}, {"translate", translate}};
    }
    j["animations"]["walk"]["bones"] = timelines;
    auto data = std::make_shared<engine::SkeletonData>();
    std::string error;
    // Bad data throws here, so no timing is reported for skeletons that failed to load.
    if (!engine::ParseSkeletonData(j.dump(), "bench.skeleton", *data, error)) throw std::runtime_error(error);
    return data;
}

void BM_SkeletonsAnimated(benchmark::State& state) {
    engine::Engine e;
    const auto data = MakeData();
    std::vector<engine::SkeletonAnimation*> units;
    for (int i = 0; i < kSkeletons; ++i) {
        auto* unit = e.CreateNode("unit")->AddComponent<engine::SkeletonAnimation>();
        unit->SetSkeletonData(data);
        unit->state()->SetAnimation(0, "walk", true);
        // Unit 199 starts about 2.59 s in, more than two turns of the one-second loop. Without the
        // offsets all units would sample the same keys in step.
        unit->Advance(0.013f * static_cast<float>(i));  // spread the units over the loop
        units.push_back(unit);
    }
    // Advance is called directly instead of stepping the engine, which leaves the cost of the
    // frame loop out of the figure.
    for (auto _ : state)
        for (auto* unit : units) unit->Advance(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kSkeletons);
    // Inverted, this is processor time per skeleton and frame: 400 microseconds per iteration
    // would show as 2 microseconds.
    state.counters["time_per_skeleton"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSkeletons,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkeletonsAnimated)->Unit(benchmark::kMicrosecond);

}  // namespace
