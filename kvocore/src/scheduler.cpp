#include "scheduler.h"

namespace kvocore {

void Scheduler::Post(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    m_items.push(Item{Clock::now() + delay, m_nextOrder++, std::move(task)});
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
}

void Scheduler::Stop() {
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items = {};
        worker = std::move(m_thread);
    }
    m_wake.notify_all();
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
    } else {
        worker.join();
    }
}

void Scheduler::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        if (m_items.empty()) {
            m_wake.wait(lock);
            continue;
        }
        // A copy: Stop() may clear the queue while this thread waits.
        const Clock::time_point due = m_items.top().due;
        if (due > Clock::now()) {
            m_wake.wait_until(lock, due);
            continue;
        }
        std::function<void()> task = std::move(const_cast<Item&>(m_items.top()).task);
        m_items.pop();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task that cannot finish (out of memory) drops its callback; the worker goes on.
        }
        lock.lock();
    }
}

}  // namespace kvocore
