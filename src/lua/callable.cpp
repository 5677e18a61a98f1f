/*
 * Carries calls from Lua into bound C++ callables and turns their failures into Lua errors. The
 * entry functions find a callable through an upvalue or a direct slot and pass it to Run, which
 * invokes it. Failures travel as a message on the stack with a result of -1, and are raised only
 * after the frames that own C++ objects have returned. Direct slots are a fixed pool of global
 * state, taken by AcquireDirect and given back when a callable is destroyed.
 */
#include "lua/callable.h"

#include <array>
#include <string>
#include <utility>

namespace lua::detail {
namespace {

// The -1 tells Run that the top of the stack is an error message and not a result.
int PushMessage(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    return -1;
}

// Raises the message on top, prefixed with the caller's position. The frames calling this own no C++
// objects, so Lua's longjmp skips no destructor.
int RaiseError(lua_State* L) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

// Invokes the callable and raises its error, if any. A call that succeeds leaves its arguments and pushes
// exactly its results; debug builds check that, so an unbalanced binding fails where it is written.
int Run(lua_State* L, const Callable& callable) {
    [[maybe_unused]] const int top = lua_gettop(L);
    int results = 0;
    {
        // The inner block ends the ActiveCall before anything is raised, as the jump out of
        // lua_error could pass over its destructor.
        ActiveCall active;
        results = callable.Invoke(L);
    }
#ifndef NDEBUG
    if (results >= 0 && lua_gettop(L) != top + results) {
        const int pushed = lua_gettop(L) - top;
        PushMessage(L, "'" + callable.name + "' left the Lua stack unbalanced (" + std::to_string(pushed) +
                           " values pushed, " + std::to_string(results) + " results returned)");
        return RaiseError(L);
    }
#endif
    return results >= 0 ? results : RaiseError(L);
}

// Only pushes the message; the caller raises it once the string built here is destroyed.
void PushNoOverload(lua_State* L, const OverloadSet& set) {
    std::string message = "no overload of '" + set.name + "' takes (";
    // Read before the message is pushed, so that only the call's arguments are described.
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i) {
        if (i > 1) message += ", ";
        message += DescribeValue(L, i);
    }
    message += ")";
    PushMessage(L, message);
}

// Plain arrays, so they outlive any State destroyed during static destruction.
const Callable* g_direct[kDirectSlots] = {};
int g_freeDirect[kDirectSlots];  // released slots, a stack
int g_freeCount = 0;
int g_nextDirect = 0;  // slots never used yet start here

// Each instance has its slot number compiled in, so the function finds its callable without an
// upvalue. The table below holds one instance per slot, in slot order.
template <int N>
int CallDirect(lua_State* L) {
    return Run(L, *g_direct[N]);
}

template <int... N>
constexpr std::array<lua_CFunction, sizeof...(N)> DirectFunctions(std::integer_sequence<int, N...>) {
    return {&CallDirect<N>...};
}
constexpr auto kDirectFunctions = DirectFunctions(std::make_integer_sequence<int, kDirectSlots>{});

// Resetting the slot to -1 makes a second release do nothing, so a slot cannot enter the free
// stack twice.
void ReleaseDirect(Callable* callable) {
    if (callable->directSlot < 0) return;
    g_direct[callable->directSlot] = nullptr;
    g_freeDirect[g_freeCount++] = callable->directSlot;
    callable->directSlot = -1;
}

}  // namespace

Callable::~Callable() {
    ReleaseDirect(this);
}

// A callable keeps the slot it already has. Otherwise released slots are used before fresh ones,
// and null is returned when all are taken, so the caller must be ready for that.
lua_CFunction AcquireDirect(Callable* callable) {
    if (callable->directSlot >= 0) return kDirectFunctions[callable->directSlot];
    int slot = -1;
    if (g_freeCount > 0) {
        slot = g_freeDirect[--g_freeCount];
    } else if (g_nextDirect < kDirectSlots) {
        slot = g_nextDirect++;
    } else {
        return nullptr;
    }
    g_direct[slot] = callable;
    callable->directSlot = slot;
    return kDirectFunctions[slot];
}

int ArgError(lua_State* L, const Callable& callable, int index, ArgStatus status, const char* expected) {
    // Reading a property of a destroyed object is no error: it returns one result, nil.
    if (callable.getter && index == 1 && status == ArgStatus::Destroyed) {
        lua_pushnil(L);
        return 1;
    }
    const std::string name = "'" + callable.name + "'";
    if (callable.method && index == 1) {
        if (status == ArgStatus::Destroyed)
            return PushMessage(L, name + " called on a destroyed " + expected);
        return PushMessage(L, "bad self for " + name + " (" + expected + " expected, got " +
                                  DescribeValue(L, 1) + "; call it with ':')");
    }
    // Stack index 1 of a method is self, so index 2 is reported as argument #1.
    const std::string number = std::to_string(callable.method ? index - 1 : index);
    if (status == ArgStatus::Destroyed)
        return PushMessage(
            L, "bad argument #" + number + " to " + name + " (the " + expected + " was destroyed)");
    return PushMessage(L, "bad argument #" + number + " to " + name + " (" + expected + " expected, got " +
                              DescribeValue(L, index) + ")");
}

int ExceptionError(lua_State* L, const Callable& callable, const char* what) {
    return PushMessage(L, "'" + callable.name + "' failed: " + (what ? what : "unknown C++ exception"));
}

int CallSingle(lua_State* L) {
    const auto* callable = static_cast<const Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Run(L, *callable);
}

int CallOverloads(lua_State* L) {
    const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int top = lua_gettop(L);
    for (const auto& callable : set->overloads) {
        // The first overload with the exact argument count and matching types wins, so their order
        // decides between candidates that both match.
        if (callable->arity != top || !callable->Matches(L)) continue;
        return Run(L, *callable);
    }
    PushNoOverload(L, *set);
    return RaiseError(L);
}

}  // namespace lua::detail
