#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devserver {

// The "server is stopping" flag. Waits on it end early once it is raised, so a handler that delays or
// throttles an answer never holds up shutdown. Any thread may use it.
class StopFlag {
  public:
    void Raise();
    bool Raised() const;
    // Waits for `duration`; returns false when the flag was raised before the time was up.
    bool SleepFor(std::chrono::steady_clock::duration duration) const;

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_raised = false;
};

}  // namespace devserver
