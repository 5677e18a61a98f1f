/*
 * Guards one flag with a mutex and wakes sleepers through a condition variable; the predicate
 * makes a sleep begun after Raise return at once.
 */
#include "devserver/stop_flag.h"

namespace devserver {

void StopFlag::Raise() {
    {
        std::lock_guard lock(m_mutex);
        m_raised = true;
    }
    m_changed.notify_all();
}

bool StopFlag::Raised() const {
    std::lock_guard lock(m_mutex);
    return m_raised;
}

bool StopFlag::SleepFor(std::chrono::steady_clock::duration duration) const {
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, duration, [this] { return m_raised; });
}

}  // namespace devserver
