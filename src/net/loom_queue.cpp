/*
 * Pending actions are swapped or moved into batch lists that only the main thread uses, and run
 * after the lock is released. An action can therefore queue more work without deadlocking on the
 * same mutex.
 */
#include "net/loom_queue.h"

#include <exception>
#include <string>

#include "engine/engine_log.h"

namespace host {

void LoomQueue::QueueOnMainThread(Action action) {
    std::lock_guard lock(m_actionsLock);
    _actions.push_back(std::move(action));
}

void LoomQueue::QueueOnMainThread(Action action, double time) {
    std::lock_guard lock(m_delayedLock);
    _delayed.push_back({time, std::move(action)});
}

void LoomQueue::Invoke(const Action& action) {
    try {
        if (action) action();
    } catch (const std::exception& e) {
        engine::EngineLog::Exception(std::string("LoomManager: ") + e.what());
    } catch (...) {
        engine::EngineLog::Exception("LoomManager: unknown exception");
    }
}

void LoomQueue::Run(double now) {
    m_lastFrameTime.store(now, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_actionsLock);
        _currentActions.swap(_actions);
    }
    for (const Action& action : _currentActions) Invoke(action);
    _currentActions.clear();

    {
        std::lock_guard lock(m_delayedLock);
        size_t kept = 0;
        for (size_t i = 0; i < _delayed.size(); ++i) {
            // Compacts in place and keeps the order. With times 5, 9, 7 and `now` 6, the first
            // goes to the batch, 9 moves to slot 0 and 7 to slot 1, and the erase cuts from slot
            // 2. The index test avoids moving an element onto itself.
            if (_delayed[i].time <= now)
                _currentDelayed.push_back(std::move(_delayed[i]));
            else if (kept++ != i)
                _delayed[kept - 1] = std::move(_delayed[i]);
        }
        _delayed.erase(_delayed.begin() + static_cast<std::ptrdiff_t>(kept), _delayed.end());
    }
    for (const Delayed& d : _currentDelayed) Invoke(d.action);
    _currentDelayed.clear();
}

}  // namespace host
