#pragma once
// The Lua manager ("LuaManager"): owner of the one Lua state.
#include "engine/component.h"

namespace host {

class LuaManager : public engine::Component {};

}  // namespace host
