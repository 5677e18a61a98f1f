#pragma once
namespace lua {
class State;
}

namespace app {

// Registers every component type that scenes may name, from every subsystem.
void RegisterAllComponents();

// Binds every subsystem's classes in `state` (the registrar of the Lua manager).
void RegisterAllLuaBindings(lua::State& state);
// Hands RegisterAllLuaBindings to the Lua manager, for every state it builds from now on.
void InstallLuaBindings();

}  // namespace app
