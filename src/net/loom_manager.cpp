#include "net/loom_manager.h"

#include <chrono>
#include <thread>

#include "engine/main_thread.h"
#include "engine/time.h"
#include "engine/worker_pool.h"

namespace host {

void LoomManager::QueueOnMainThread(Action action) {
    m_queue->QueueOnMainThread(std::move(action));
}

void LoomManager::QueueOnMainThread(Action action, double time) {
    if (time == 0) {
        m_queue->QueueOnMainThread(std::move(action));
        return;
    }
    // The engine clock belongs to the main thread; other threads count from the last frame.
    const double now = engine::IsMainThread() ? engine::Time::time() : m_queue->lastFrameTime();
    m_queue->QueueOnMainThread(std::move(action), now + time);
}

void LoomManager::RunAsync(Action a) {
    // Claims a slot with compare-and-swap, so callers on several threads never exceed the limit together.
    int running = m_numThreads->load();
    while (running >= maxThreads.load() || !m_numThreads->compare_exchange_weak(running, running + 1)) {
        if (running >= maxThreads.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            running = m_numThreads->load();
        }
    }
    const bool queued = engine::WorkerPool::Shared().Queue([a = std::move(a), count = m_numThreads] {
        try {
            if (a) a();
        } catch (...) {
            // A job's exception is dropped, as the dispatcher promises.
        }
        count->fetch_sub(1);
    });
    if (!queued) m_numThreads->fetch_sub(1);  // process exit: the job is dropped
}

void LoomManager::Update() {
    m_queue->Run(engine::Time::time());
}

}  // namespace host
