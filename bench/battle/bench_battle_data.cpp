// Battle data look-ups by id in a large container whose ids were added unsorted, and a frame of script
// tweens (each update a Lua call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "app/wiring.h"
#include "battle/battle_data_containers.h"
#include "engine/engine.h"
#include "lua/state.h"
#include "ui/tweens.h"
#include "ui/ui_stage.h"

namespace {

void BM_CheckPointLookup(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    std::vector<int> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    VODAdiv::SO_CheckPointData data;
    for (int id : ids) {
        VODAdiv::CheckPointInfo info;
        info.id = id;
        data.AddCheckPointInfo(id, info);
    }
    int id = 0;
    const VODAdiv::CheckPointInfo* found = nullptr;
    for (auto _ : st) {
        id = id % count + 1;
        benchmark::DoNotOptimize(data.GetCheckPoint(id, found));
    }
}
BENCHMARK(BM_CheckPointLookup)->Arg(100)->Arg(10000);

// One frame with st.range(0) script float tweens running.
void BM_ScriptTweenFrame(benchmark::State& st) {
    engine::Engine engine;
    engine.CreateNode("UI")->AddComponent<ui::UIStage>();
    lua::State state;
    app::RegisterAllLuaBindings(state);
    state.DoString("sum = 0; update = function(v) sum = sum + v end; for i = 1, " +
                   std::to_string(st.range(0)) + " do TweenUtils.TweenFloat(0, 1, 1e9, update) end");
    for (auto _ : st) engine.Step(1.0 / 60);
    ui::Tweens::Instance().KillAll();
}
BENCHMARK(BM_ScriptTweenFrame)->Arg(100);

}  // namespace
