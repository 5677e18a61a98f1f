#include "lua/coroutines.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "lua/reference.h"
#include "lua/state.h"

namespace lua::detail {
namespace {

// A coroutine can be resumed when it is fresh (only its function on the stack) or suspended in a yield.
bool Resumable(lua_State* co) {
    if (lua_status(co) == LUA_YIELD) return true;
    lua_Debug frame;
    return lua_status(co) == 0 && lua_getstack(co, 0, &frame) == 0 && lua_gettop(co) >= 1;
}

// Resumes `co` with the nargs values on its stack; an error is logged with the coroutine's traceback
// (built on `L`, the calling thread, since the dead coroutine's stack is left alone).
void ResumeThread(lua_State* L, lua_State* co, int nargs) {
    const int status = lua_resume(co, nargs);
    if (status != 0 && status != LUA_YIELD) {
        const char* message = lua_tostring(co, -1);
        luaL_traceback(L, co, message ? message : "(error object is not a string)", 0);
        LogLuaError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(co, 0);
}

// Resumes after `frames` frames, or at the first later frame whose game time reaches `until`. Never in the
// frame that asked, so a coroutine looping on wait(0) gives the frame back.
engine::Routine ResumeLater(Reference thread, int frames, double until) {
    constexpr double kEpsilon = 1e-9;
    if (frames > 0) {
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    } else {
        do co_await engine::NextFrame{};
        while (engine::Time::time() + kEpsilon < until);
    }
    if (!thread.valid()) co_return;  // the state was closed meanwhile
    lua_State* L = thread.Acquire();
    thread.Push(L);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);
    if (co && lua_status(co) == LUA_YIELD) ResumeThread(L, co, 0);
}

// core.resume(co, ...): resumes now.
int Resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    if (!co) return luaL_argerror(L, 1, "coroutine expected");
    if (!Resumable(co)) return luaL_error(L, "cannot resume a running or dead coroutine");
    const int nargs = lua_gettop(L) - 1;
    lua_xmove(L, co, nargs);
    ResumeThread(L, co, nargs);
    return 0;
}

// Starts the routine; pushes its id, or an error message and returns false.
bool Schedule(lua_State* L, int frames, double until) {
    State* state = State::From(L);
    engine::Component* owner = state ? state->routineOwner() : nullptr;
    if (!owner) {
        lua_pushliteral(L, "coroutine waits need a routine owner (State::SetRoutineOwner)");
        return false;
    }
    try {
        const engine::RoutineId id = owner->StartRoutine(ResumeLater(Reference(L, 1), frames, until));
        lua_pushnumber(L, static_cast<lua_Number>(id));
        return true;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        return false;
    }
}

// core.after_seconds(co, seconds) -> id: resumes co after that many game seconds.
int AfterSeconds(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    double seconds = luaL_checknumber(L, 2);
    if (!(seconds > 0)) seconds = 0;  // NaN and negative waits end at the next frame
    return Schedule(L, 0, engine::Time::time() + seconds) ? 1 : lua_error(L);
}

// core.after_frames(co, frames) -> id: resumes co after that many frames (at least one).
int AfterFrames(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    const double frames = luaL_optnumber(L, 2, 1);
    const int count = frames >= 1 && frames < 1e9 ? static_cast<int>(frames) : 1;
    return Schedule(L, count, 0) ? 1 : lua_error(L);
}

// core.cancel(id): stops a pending wait; its coroutine is never resumed.
int Cancel(lua_State* L) {
    const double id = luaL_checknumber(L, 1);
    State* state = State::From(L);
    if (engine::Component* owner = state ? state->routineOwner() : nullptr; owner && id >= 1)
        owner->StopRoutine(static_cast<engine::RoutineId>(id));
    return 0;
}

// core.traceback(message): message handler for xpcall.
int TracebackHandler(lua_State* L) {
    PushTraceback(L);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// core.log_error(text): writes an error (with its traceback part) to the engine log.
int LogError(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    try {
        LogLuaError(std::string_view(text, size));
    } catch (const std::exception&) {
        // Logging failed (out of memory); nothing more to report to.
    }
    return 0;
}

}  // namespace

void InstallCoroutinePrimitives(lua_State* L) {
    static const luaL_Reg kCore[] = {
        {"resume", Resume}, {"after_seconds", AfterSeconds}, {"after_frames", AfterFrames},
        {"cancel", Cancel}, {"traceback", TracebackHandler}, {"log_error", LogError},
        {nullptr, nullptr},
    };
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_newtable(L);
    luaL_register(L, nullptr, kCore);
    lua_setfield(L, -2, "gamehost.binding.core");
    lua_pop(L, 1);
}

}  // namespace lua::detail
