// Frame step over many nodes with one component each: the cost the loop adds per component update.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

struct Counter : engine::Component {
    int updates = 0;
    void Update() override { ++updates; }
};

void BM_FrameStep(benchmark::State& state) {
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) e.CreateNode("n")->AddComponent<Counter>();
    e.Step(0.016);  // runs the Start of every component once
    for (auto _ : state) e.Step(0.016);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: a plain loop of virtual calls over the same components.
void BM_VirtualCallFloor(benchmark::State& state) {
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    std::vector<engine::Component*> components;
    for (int i = 0; i < n; ++i) components.push_back(e.CreateNode("n")->AddComponent<Counter>());
    for (auto _ : state)
        for (auto* c : components) c->Update();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VirtualCallFloor)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
