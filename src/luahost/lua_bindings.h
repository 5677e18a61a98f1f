#pragma once
// The Lua host's classes for the scripts: the global table LuaManager.
namespace lua {
class State;
}

namespace host {

// Binds the classes in `state`. Main thread only.
void RegisterLuaHostBindings(lua::State& state);

}  // namespace host
