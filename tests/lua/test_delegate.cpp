/*
 * Turns Lua functions into std::function objects and checks them from the host side and from
 * inside bound methods. Arguments go from C++ to Lua and the result comes back converted to the
 * delegate's return type. When the script fails or its state is gone, the caller gets a
 * default-constructed result and the problem goes to the log instead of being thrown.
 */
#include "lua/delegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lua/class_binder.h"
#include "support/log_capture.h"

namespace {

using lua::Value;

// Keeps a script callback beyond the call that delivered it, as a host object with an event would.
// The tests declare it after the state, so the stored callback is released while that state still
// exists.
struct Button {
    std::function<std::string(int, const std::string&)> onClick;
    void SetOnClick(std::function<std::string(int, const std::string&)> callback) {
        onClick = std::move(callback);
    }
    // Calls the script back from inside a bound method, while Lua is running.
    std::string Click(int n) { return onClick ? onClick(n, "inner") : "none"; }
};

TEST(LuaDelegate, LuaFunctionBecomesAStdFunction) {
    testing_support::LogCapture log;
    lua::State state;
    ASSERT_TRUE(state.DoString("function scale(x, factor) return x * factor end"));
    auto scale = lua::MakeDelegate<double(double, int)>(state.GetFunction("scale"));
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale(1.5, 4), 6.0);
    // A missing function gives an empty std::function, which a caller can test before calling.
    EXPECT_FALSE(lua::MakeDelegate<void()>(state.GetFunction("missing")));

    // Through a bound method: the script hands a function, the host keeps and calls it.
    Button button;
    lua::Class<Button>(state, "", "Button").Method("SetOnClick", &Button::SetOnClick);
    ASSERT_TRUE(state.DoString("function wire(b) b:SetOnClick(function(n, who) return who .. n end) end"));
    state.Call("wire", &button);
    ASSERT_TRUE(button.onClick);
    EXPECT_EQ(button.onClick(3, "x"), "x3");

    // A failing script function is logged and gives the default result.
    ASSERT_TRUE(state.DoString("function boom() error('no') end"));
    auto boom = lua::MakeDelegate<int()>(state.GetFunction("boom"));
    EXPECT_EQ(boom(), 0);
    EXPECT_EQ(log.Errors(), 1);
}

TEST(LuaDelegate, ErrorInACallbackFromInsideABindingIsContained) {
    testing_support::LogCapture log;
    lua::State state;
    Button button;
    lua::Class<Button>(state, "", "Button")
        .Method("SetOnClick", &Button::SetOnClick)
        .Method("Click", &Button::Click);
    ASSERT_TRUE(state.DoString(R"(
        function run(b)
          b:SetOnClick(function(n) if n > 1 then error("callback failed") end return "ok" .. n end)
          return b:Click(1) .. "," .. b:Click(2) .. ",after"
        end)"));
    // Control nests here: Call enters run, the bound Click goes back to C++, and onClick enters
    // Lua again. Click(1) gives "ok1", Click(2) fails and gives an empty string, and run still
    // goes on to append "after".
    auto results = state.Call("run", &button);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->at(0), Value("ok1,,after"));  // the failed callback gave the default result
    ASSERT_EQ(log.Errors(), 1);
    EXPECT_NE(log.lines().back().message.find("callback failed"), std::string::npos);
    EXPECT_NE(log.lines().back().stackTrace.find("stack traceback:"), std::string::npos);
    // The error was raised two levels deep, so this also checks that the nested calls left nothing
    // on the Lua stack.
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST(LuaDelegate, CallingAfterTheStateIsGoneDoesNothingAndLogsOnce) {
    testing_support::LogCapture log;
    lua::State state;
    ASSERT_TRUE(state.DoString("hits = 0 function hit() hits = hits + 1 return hits end"));
    auto hit = lua::MakeDelegate<int()>(state.GetFunction("hit"));
    EXPECT_EQ(hit(), 1);
    state.Dispose();
    // The copy is made after Dispose but before the first refused call. Three calls through two
    // delegates still give one log line, so the copies share the record that the warning was
    // given.
    auto copy = hit;
    EXPECT_EQ(hit(), 0);
    EXPECT_EQ(copy(), 0);
    EXPECT_EQ(hit(), 0);
    EXPECT_EQ(log.Count("Lua reference used after its state was closed or restarted"), 1);
}

}  // namespace
