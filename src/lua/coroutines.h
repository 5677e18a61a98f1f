#pragma once
// Lua coroutines that wait on the host's routine scheduler.
//
// The primitives live in the module "gamehost.binding.core"; the start-up script builds coroutine.start,
// coroutine.wait, coroutine.step and coroutine.stop on them (docs/lua-binding.md). A wait starts an
// engine routine on the state's routine owner (State::SetRoutineOwner) that resumes the coroutine after
// the given game seconds or frames; the routine keeps the coroutine alive until then. Every resume is
// protected: an error ends the coroutine and is logged with its traceback.
#include <lua.hpp>

namespace lua::detail {

// Stores the primitives in package.loaded["gamehost.binding.core"].
void InstallCoroutinePrimitives(lua_State* L);

}  // namespace lua::detail
