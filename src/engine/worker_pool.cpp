#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace engine {
namespace {
// Constant-initialised with a trivial destructor, so workers may read it while statics are destroyed.
constinit std::atomic<bool> g_stopping{false};
constinit std::atomic<const WorkerPool*> g_shared{nullptr};
constexpr int kSharedMinThreads = 4;
constexpr int kSharedMaxThreads = 16;
}  // namespace

WorkerPool::WorkerPool(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()),
                                      kSharedMinThreads, kSharedMaxThreads));
    g_shared.store(&pool);
    return pool;
}

bool WorkerPool::Stopping() {
    return g_stopping.load(std::memory_order_relaxed);
}

bool WorkerPool::Queue(Job job) {
    std::lock_guard lock(m_mutex);
    if (m_stop) return false;
    m_jobs.push_back(std::move(job));
    if (m_idle >= static_cast<int>(m_jobs.size()) || static_cast<int>(m_workers.size()) >= m_maxThreads) {
        m_wake.notify_one();
        return true;
    }
    try {
        m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the job waits for one of the workers there are; with none, it runs later on
        // the next thread that can be made.
        m_wake.notify_one();
    }
    return true;
}

int WorkerPool::threadCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_workers.size());
}

void WorkerPool::Work() {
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

WorkerPool::~WorkerPool() {
    if (this == g_shared.load()) g_stopping.store(true);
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

}  // namespace engine
