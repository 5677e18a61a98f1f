#pragma once
// One alarm of the game clock: a clock time and the handler that runs when the clock passes it.
#include <functional>

namespace host {

class AlarmClockItem {
  public:
    using Handler = std::function<void()>;

    explicit AlarmClockItem(double time) : m_time(time) {}
    AlarmClockItem(double time, Handler handler) : m_time(time), m_luaHandler(std::move(handler)) {}

    double Time() const { return m_time; }
    // Rings and returns true when oldTime < time <= newTime.
    bool CheckIsDone(double oldTime, double newTime);
    // Runs the handler, if any.
    void DoRinging();
    // Releases the handler.
    void Dispose() { m_luaHandler = nullptr; }

  private:
    double m_time;
    Handler m_luaHandler;
};

}  // namespace host
