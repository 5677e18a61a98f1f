#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace kvocore {

// One worker thread that runs tasks after a delay, in due order (ties in posting order). Callbacks to the
// host run here, so they never run on the thread that made the call. The thread starts with the first
// task; Stop() drops what is still waiting and joins it.
class Scheduler {
  public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler() { Stop(); }

    // Any thread, the worker included. Dropped once stopped.
    void Post(std::chrono::milliseconds delay, std::function<void()> task);

    // Waits for a task that is running to return. From the worker itself (a callback that unloads the
    // library) the thread is detached instead of joined.
    void Stop();

  private:
    using Clock = std::chrono::steady_clock;
    struct Item {
        Clock::time_point due;
        std::uint64_t order;
        std::function<void()> task;
    };
    struct Later {
        bool operator()(const Item& a, const Item& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };

    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Item, std::vector<Item>, Later> m_items;
    std::uint64_t m_nextOrder = 0;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace kvocore
