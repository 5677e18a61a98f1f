// The run loop's throughput: items queued from four threads and drained on the main thread, and the
// cost of one item on each side.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "sdk/runloop.h"

namespace {

using host::Runloop;
using host::RunloopObserver;
using Clock = std::chrono::steady_clock;

int64_t g_ran = 0;

class Tick : public RunloopObserver {
  public:
    void Operate() override { ++g_ran; }
};

class PooledTick : public Tick {
  public:
    PooledTick() { recycle = true; }
};

std::unique_ptr<RunloopObserver> MakeItem(bool pooled) {
    if (!pooled) return std::make_unique<Tick>();
    if (auto item = Runloop::CreateObserverFromRecycle<PooledTick>()) return item;
    return std::make_unique<PooledTick>();
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Four producers queue items while the main thread drains; arg 0: items per producer, arg 1: pooled.
void BM_RunloopFourProducers(benchmark::State& state) {
    engine::EngineLog::SetDefaultOutput(false);
    engine::Engine engine;
    Runloop* loop = Runloop::Instance();
    const int perThread = static_cast<int>(state.range(0));
    const bool pooled = state.range(1) != 0;
    constexpr int kThreads = 4;
    double addSeconds = 0;
    double drainSeconds = 0;
    for (auto _ : state) {
        const int64_t target = g_ran + int64_t{kThreads} * perThread;
        std::atomic<int64_t> addNanos{0};
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t) {
            producers.emplace_back([&] {
                const auto start = Clock::now();
                for (int i = 0; i < perThread; ++i) Runloop::Add(MakeItem(pooled));
                addNanos +=
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            });
        }
        while (g_ran < target) {
            const auto start = Clock::now();
            loop->Drain();
            drainSeconds += Seconds(Clock::now() - start);
        }
        for (auto& p : producers) p.join();
        addSeconds += static_cast<double>(addNanos.load()) * 1e-9;
    }
    const double items = static_cast<double>(state.iterations()) * kThreads * perThread;
    state.SetItemsProcessed(static_cast<int64_t>(items));
    state.counters["add_ns_per_item"] = addSeconds / items * 1e9;      // one producer's time per item
    state.counters["drain_ns_per_item"] = drainSeconds / items * 1e9;  // main thread's time per item
}
BENCHMARK(BM_RunloopFourProducers)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"per_thread", "pooled"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The main thread's side alone: draining a queue that is already full.
void BM_RunloopDrain(benchmark::State& state) {
    engine::EngineLog::SetDefaultOutput(false);
    engine::Engine engine;
    Runloop* loop = Runloop::Instance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) Runloop::Add(std::make_unique<Tick>());
        state.ResumeTiming();
        loop->Drain();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RunloopDrain)->Arg(10000);

// One producer's side alone, without contention: allocating and queueing an item.
void BM_RunloopAdd(benchmark::State& state) {
    engine::EngineLog::SetDefaultOutput(false);
    engine::Engine engine;
    Runloop* loop = Runloop::Instance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) Runloop::Add(std::make_unique<Tick>());
        state.PauseTiming();
        loop->Drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RunloopAdd)->Arg(10000);

}  // namespace
