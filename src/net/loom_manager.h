#pragma once
// The main-thread dispatcher ("Loom"): worker threads hand actions to the main thread through it, and it
// runs short jobs on the shared thread pool, at most `maxThreads` at once. A manager component on the
// game-manager object; its Update runs the queued actions once per frame.
//
//   loom->RunAsync([queue = loom->queue()] { auto r = Work(); queue->QueueOnMainThread([r] { Use(r); }); });
#include <atomic>
#include <functional>
#include <memory>

#include "engine/component.h"
#include "net/loom_queue.h"

namespace host {

class LoomManager : public engine::Component {
  public:
    using Action = LoomQueue::Action;

    // Most jobs of this dispatcher running at once.
    std::atomic<int> maxThreads{8};
    // Jobs running now.
    int numThreads() const { return m_numThreads->load(); }

    // Any thread while this component lives: runs `action` on the main thread at the next frame.
    void QueueOnMainThread(Action action);
    // With `time` 0 as above; otherwise at the first frame whose game time is at least the current game
    // time plus `time` (off the main thread "current" is the game time of the last frame run).
    void QueueOnMainThread(Action action, double time);

    // Runs `a` on a pool thread. While `maxThreads` jobs run, the caller waits in steps of 1 ms. An
    // exception of `a` is dropped. Any thread while this component lives.
    void RunAsync(Action a);

    // The queues themselves, for workers that may outlive this component (their posts then never run).
    const std::shared_ptr<LoomQueue>& queue() const { return m_queue; }

    void Update() override;

  private:
    std::shared_ptr<LoomQueue> m_queue = std::make_shared<LoomQueue>();
    // Shared with the running jobs, which decrement it when they end.
    std::shared_ptr<std::atomic<int>> m_numThreads = std::make_shared<std::atomic<int>>(0);
};

}  // namespace host
