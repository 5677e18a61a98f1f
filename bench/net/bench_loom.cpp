// The main-thread dispatcher: actions queued with LoomManager::QueueOnMainThread from 4 threads while the
// main thread drains them frame by frame, with the cost per item on each side; and the drain alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "net/loom_manager.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kProducers = 4;

struct Dispatcher {
    Dispatcher() : loom(engine.CreateNode("GameManager")->AddComponent<host::LoomManager>()) {}
    engine::Engine engine;
    host::LoomManager* loom;
};

double Nanoseconds(Clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count();
}

// Items per second from queueing to running; counters: queue_ns per item on a producer (contended with
// three others and the drain), drain_ns per item on the main thread (inside the frames).
void BM_QueueFrom4ThreadsDrainOnMain(benchmark::State& state) {
    const int perThread = static_cast<int>(state.range(0));
    const int64_t total = int64_t{perThread} * kProducers;
    Dispatcher d;
    int64_t ran = 0;
    double queueNs = 0, drainNs = 0;
    for (auto _ : state) {
        ran = 0;
        std::atomic<int64_t> producerNs{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&] {
                const auto start = Clock::now();
                for (int i = 0; i < perThread; ++i) d.loom->QueueOnMainThread([&ran] { ++ran; });
                producerNs += static_cast<int64_t>(Nanoseconds(Clock::now() - start));
            });
        }
        Clock::duration inFrames{};
        while (ran < total) {
            const auto start = Clock::now();
            d.engine.Step(0);
            inFrames += Clock::now() - start;
        }
        for (auto& producer : producers) producer.join();
        queueNs += static_cast<double>(producerNs.load()) / static_cast<double>(total);
        drainNs += Nanoseconds(inFrames) / static_cast<double>(total);
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["queue_ns"] = queueNs / static_cast<double>(state.iterations());
    state.counters["drain_ns"] = drainNs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueueFrom4ThreadsDrainOnMain)->Arg(25000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main thread's side alone: one frame running `n` queued actions.
void BM_DrainOneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dispatcher d;
    int64_t ran = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) d.loom->QueueOnMainThread([&ran] { ++ran; });
        state.ResumeTiming();
        d.engine.Step(0);
    }
    if (ran != int64_t{n} * state.iterations()) state.SkipWithError("actions lost");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrainOneFrame)->Arg(100000)->Unit(benchmark::kMillisecond);

// A producer's side alone, uncontended: queueing `n` actions (drained untimed).
void BM_QueueOneThread(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dispatcher d;
    int64_t ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) d.loom->QueueOnMainThread([&ran] { ++ran; });
        state.PauseTiming();
        d.engine.Step(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueOneThread)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
