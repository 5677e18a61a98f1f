#pragma once
// Builds the battle pools on the pool manager ("BattleObjectManager").
#include "engine/component.h"

namespace host {

class BattleObjectManager : public engine::Component {};

}  // namespace host
