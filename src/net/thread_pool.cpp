#include "net/thread_pool.h"

#include <atomic>

namespace host {
namespace {
// Constant-initialised with a trivial destructor, so workers may read it while statics are destroyed.
constinit std::atomic<bool> g_stopping{false};
}  // namespace

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

bool ThreadPool::Stopping() {
    return g_stopping.load(std::memory_order_relaxed);
}

void ThreadPool::Queue(Job job) {
    std::lock_guard lock(m_mutex);
    if (m_stop) return;
    m_jobs.push_back(std::move(job));
    if (m_idle > static_cast<int>(m_jobs.size()) - 1) {
        m_wake.notify_one();
        return;
    }
    m_workers.emplace_back([this] { Work(); });
}

void ThreadPool::Work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        --m_idle;
        if (m_stop) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // whatever the job holds goes before the lock is taken again
        lock.lock();
    }
}

ThreadPool::~ThreadPool() {
    g_stopping.store(true);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (std::thread& worker : workers) worker.join();
}

}  // namespace host
