#include "sdk/alarm_clock_item.h"

namespace host {

bool AlarmClockItem::CheckIsDone(double oldTime, double newTime) {
    if (!(oldTime < m_time && m_time <= newTime)) return false;
    DoRinging();
    return true;
}

void AlarmClockItem::DoRinging() {
    // A copy, so the handler may dispose of its own alarm.
    if (Handler handler = m_luaHandler) handler();
}

}  // namespace host
