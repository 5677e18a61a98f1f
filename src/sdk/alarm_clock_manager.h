#pragma once
// The game clock ("AlarmClock"): whole seconds that the scripts set from an outside time (the server's)
// and that then run on the engine's real-time counter, with alarms that ring once when the clock passes
// their time. Main thread only.
//
// Beyond the plain rules: the clock catches up after a long pause in one step (every alarm of the missed
// span rings once, in time order) rather than one tick per missed second; a start time that is not a
// finite number within the clock's range is refused; a failing handler affects only its own alarm; an
// alarm set at or before the current clock time rings at the next tick.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "sdk/alarm_clock_item.h"

namespace host {

class AlarmClockManager : public engine::Component {
  public:
    // Sets or corrects the clock: a running clock moved forward by less than 30 seconds rings the alarms
    // of the seconds in between; anything else jumps. False (nothing changes) for NaN, an infinity or a
    // time outside the clock's range.
    bool SetStartTime(double startTime);
    double GetAccurateTime() const { return m_time + m_elapse; }
    int GetTime() const { return m_time; }
    bool IsRunning() const { return m_bStart; }
    // Replaces any alarm of that key; the manager keeps its own copy of the alarm.
    void AddACTime(const std::string& acKey, const AlarmClockItem& acItem);
    void RemoveACItem(const std::string& acKey);
    bool HasACItem(const std::string& acKey) const;

    void Update() override;

  private:
    using Alarms = std::map<std::string, std::unique_ptr<AlarmClockItem>>;

    // Advances the clock by the whole seconds in m_elapse at once, ringing what falls due.
    void RunTicks();
    void Tick(int seconds);

    bool m_bStart = false;
    int m_time = 0;
    double m_elapse = 0;
    bool m_bCalc = false;
    double m_lastCalcTime = 0;
    Alarms m_acDic;
    std::vector<std::string> m_waitRemoveList;
    Alarms m_waitAddDic;
};

}  // namespace host
