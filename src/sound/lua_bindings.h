#pragma once
// The sound manager for the scripts: LuaFramework.SoundManager (the instance comes from GetSoundManager).
namespace lua {
class State;
}

namespace LuaFramework {

// Binds the class in `state`. Main thread only.
void RegisterSoundBindings(lua::State& state);

}  // namespace LuaFramework
