#pragma once
// Helpers of the Lua binding tests.
#include <optional>
#include <string>

#include "lua/state.h"

namespace lua_test {

// The first result of a Lua expression, or nothing when it raised an error.
inline std::optional<lua::Value> Eval(lua::State& state, const std::string& expression) {
    if (!state.DoString("function __eval() return " + expression + " end", "=eval")) return std::nullopt;
    auto results = state.Call("__eval");
    if (!results) return std::nullopt;
    return results->empty() ? lua::Value() : results->front();
}

// The error message of running `code`, or "" when it ran without error.
inline std::string ErrorOf(lua::State& state, const std::string& code) {
    auto message = Eval(state, "select(2, pcall(function() " + code + " end))");
    return message && message->string() ? *message->string() : std::string();
}

}  // namespace lua_test
