#pragma once
// The sound manager ("SoundManager") for the scripts' music, sounds and UI sounds.
#include "engine/component.h"

namespace LuaFramework {

class SoundManager : public engine::Component {};

}  // namespace LuaFramework
