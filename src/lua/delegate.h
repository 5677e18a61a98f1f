#pragma once
// Delegates: a Lua function as a std::function.
//
// The std::function holds a lua::Function. Calling it runs the Lua function protected (an error is
// logged with its traceback) and converts the first result to R (R's default when there is none or it
// does not convert). Once the state that made it is disposed or restarted, calling does nothing and
// returns R's default; the first such call writes one log line (shared by copies of the delegate).
// Main thread only.
//
// A bound function whose parameter is a std::function accepts a Lua function (or nil) for it.
#include <functional>

#include "lua/stack.h"

namespace lua {

template <class Signature>
struct DelegateMaker;

template <class R, class... A>
struct DelegateMaker<R(A...)> {
    static std::function<R(A...)> Make(Function function) {
        return [function = std::move(function)](A... args) -> R {
            if constexpr (std::is_void_v<R>) {
                function.CallWith([](lua_State*, int, int) {}, std::forward<A>(args)...);
            } else {
                std::remove_cvref_t<R> result{};
                function.CallWith(
                    [&result](lua_State* L, int first, int top) {
                        if (first <= top) Stack<std::remove_cvref_t<R>>::Get(L, first, result);
                    },
                    std::forward<A>(args)...);
                return result;
            }
        };
    }
};

// An empty std::function for an invalid reference.
template <class Signature>
std::function<Signature> MakeDelegate(Function function) {
    if (!function) return nullptr;
    return DelegateMaker<Signature>::Make(std::move(function));
}

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_isfunction(L, index); }
    static bool Get(lua_State* L, int index, std::function<R(A...)>& out) {
        if (lua_isnoneornil(L, index)) {
            out = nullptr;
            return true;
        }
        if (!lua_isfunction(L, index)) return false;
        out = MakeDelegate<R(A...)>(Function(L, index));
        return true;
    }
    static const char* Expected(lua_State*) { return "function"; }
};

}  // namespace lua
