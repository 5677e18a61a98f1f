#pragma once
// Alarms on the game clock for the scripts ("AlarmClock").
#include "engine/component.h"

namespace host {

class AlarmClockManager : public engine::Component {};

}  // namespace host
