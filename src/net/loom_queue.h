#pragma once
// The locked queues of the main-thread dispatcher: actions for the next frame and actions for a later
// game time. Any thread queues; the main thread runs them once per frame. Shared (std::shared_ptr) with
// the workers that post to it, so a worker never outlives what it posts into.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace host {

class LoomQueue {
  public:
    using Action = std::function<void()>;

    // Any thread.
    void QueueOnMainThread(Action action);
    // Any thread: runs `action` at the first frame whose game time is at least `time`.
    void QueueOnMainThread(Action action, double time);

    // Main thread, once per frame: runs the actions queued before this call in queue order, then the
    // delayed actions due at `now` in list order. Actions queued meanwhile wait for the next frame. An
    // exception of an action is logged and the batch goes on.
    void Run(double now);

    // Game time of the last Run, for delays asked for off the main thread.
    double lastFrameTime() const { return m_lastFrameTime.load(std::memory_order_relaxed); }

  private:
    struct Delayed {
        double time;
        Action action;
    };
    static void Invoke(const Action& action);

    std::mutex m_actionsLock;
    std::vector<Action> _actions;
    std::vector<Action> _currentActions;  // main thread
    std::mutex m_delayedLock;
    std::vector<Delayed> _delayed;
    std::vector<Delayed> _currentDelayed;  // main thread
    std::atomic<double> m_lastFrameTime{0};
};

}  // namespace host
