/*
 * Exercises the core of the Lua state wrapper: running code, calling functions by name or
 * reference, exchanging tables and values, and reporting errors. Failed calls come back as an
 * empty optional or false, and script errors go to the log with a traceback. References remember
 * which run of the state they belong to, so a restart or the end of the state makes them invalid.
 * Many tests finish by checking that the Lua stack is back at kIdleStackTop, since a wrapper call
 * that leaves values behind would shift it.
 */
#include "lua/state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::State;
using lua::Value;
using lua_test::Eval;

// Has to match the wording that the library logs, because the tests count the lines containing it.
constexpr const char* kStaleText = "Lua reference used after its state was closed or restarted";

TEST(LuaState, ReferenceFromARestartedStateIsRefusedWithOneLogLine) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(state.DoString("calls = 0 function f() calls = calls + 1 return calls end"));
    lua::Function f = state.GetFunction("f");
    lua::Table globals = state.GetTable("_G");
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.Call()->at(0), Value(1));
    const uint64_t firstId = state.id();

    ASSERT_TRUE(state.Open());  // a restart: same State object, new lua_State
    EXPECT_NE(state.id(), firstId);
    // The new run gets an f and a calls counter of the same names. If the old reference reached
    // the new function by mistake, calls would no longer be 0.
    ASSERT_TRUE(state.DoString("calls = 0 function f() calls = calls + 1 return calls end"));
    EXPECT_FALSE(f.valid());
    EXPECT_FALSE(f.Call().has_value());
    EXPECT_FALSE(f.Call().has_value());
    EXPECT_FALSE(globals.Get<int>("calls").has_value());
    EXPECT_EQ(Eval(state, "calls"), Value(0));  // the new state's f was never reached
    EXPECT_EQ(log.Count(kStaleText), 2);        // once for f, once for the table
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST(LuaState, ReferenceOutlivingItsStateIsHarmless) {
    testing_support::LogCapture log;
    // Declared outside the inner block so that it outlives the state it is assigned from.
    lua::Function f;
    {
        State state;
        state.DoString("function f() end");
        f = state.GetFunction("f");
    }
    EXPECT_FALSE(f.Call().has_value());
    lua::Function copy = f;
    EXPECT_FALSE(copy.Call().has_value());
    EXPECT_EQ(log.Count(kStaleText), 1);  // copies share the one log line
}

TEST(LuaState, CallPushingTakesArgumentsBuiltAtRunTime) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(
        state.DoString("function join(...) joined = table.concat({...}, ',') end "
                       "function fail() error('kaput') end"));
    const std::vector<std::string> words = {"a", "b", "c"};
    // The callback pushes its arguments straight onto the stack and returns how many it pushed.
    // The two must agree, since that number tells the call which stack slots are arguments.
    const auto pushWords = [&](lua_State* L) {
        for (const auto& word : words) lua_pushlstring(L, word.data(), word.size());
        return static_cast<int>(words.size());
    };
    EXPECT_TRUE(state.GetFunction("join").CallPushing(pushWords));
    EXPECT_EQ(Eval(state, "joined"), Value("a,b,c"));
    EXPECT_FALSE(state.GetFunction("fail").CallPushing(pushWords));
    EXPECT_TRUE(log.Has("kaput"));
    // An empty Function reports failure like a failed call, and the check below shows that the
    // stack stays balanced.
    EXPECT_FALSE(lua::Function().CallPushing(pushWords));
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST(LuaState, LuaErrorReachesTheLogWithItsTraceback) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(
        state.DoString("function inner() error('kaput') end\nfunction outer() inner() end", "@game.lua"));
    EXPECT_FALSE(state.Call("outer").has_value());
    ASSERT_EQ(log.Errors(), 1);
    const auto line = log.lines().back();
    EXPECT_EQ(line.type, engine::LogType::Error);
    EXPECT_NE(line.message.find("game.lua:1: kaput"), std::string::npos) << line.message;
    EXPECT_NE(line.stackTrace.find("stack traceback:"), std::string::npos);
    EXPECT_NE(line.stackTrace.find("game.lua:1: in function 'inner'"), std::string::npos) << line.stackTrace;
    EXPECT_NE(line.stackTrace.find("game.lua:2:"), std::string::npos) << line.stackTrace;  // outer

    log.Clear();
    // An error value need not be a string. For a table the log gets a description of its type
    // instead of a message.
    EXPECT_FALSE(state.DoString("error({})"));
    EXPECT_TRUE(log.Has("(error object is a table value)"));
    log.Clear();
    // A chunk name starting with = is shown as it stands, hence "broken:1:". This is a compile
    // error, so no part of the chunk runs.
    EXPECT_FALSE(state.DoString("x = = 1", "=broken"));
    EXPECT_TRUE(log.Has("broken:1:"));
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST(LuaState, CallsByDottedNameWithArgumentsAndResults) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(state.DoString(R"(
        GlobalFunc = { Net = {} }
        function GlobalFunc.Net.Sum(a, b, flag, missing, t) return a + b + t.bonus, flag, missing == nil, 'ok' end
    )"));
    lua::Table bonus = state.NewTable();
    bonus.Set("bonus", 10);
    // Sum adds 2 + 0.5 + the bonus of 10, which gives 12.5. The nullptr arrives as nil, so the
    // third result is true.
    auto results = state.Call("GlobalFunc.Net.Sum", 2, 0.5, true, nullptr, bonus);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 4u);
    EXPECT_EQ((*results)[0].number(), 12.5);
    EXPECT_EQ((*results)[1], Value(true));
    EXPECT_EQ((*results)[2], Value(true));
    EXPECT_EQ((*results)[3], Value("ok"));

    // Missing names are no call and no error.
    EXPECT_FALSE(state.Call("GlobalFunc.Net.Nope").has_value());
    EXPECT_FALSE(state.Call("Nope.Sum").has_value());
    // Sum is a function and cannot be searched for Deeper. A path that breaks off in the middle
    // counts as a missing name and raises no Lua error.
    EXPECT_FALSE(state.Call("GlobalFunc.Net.Sum.Deeper").has_value());
    EXPECT_FALSE(state.GetFunction("GlobalFunc.Nope").valid());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST(LuaState, CallByNameLooksTheNameUpAtEveryCall) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(state.DoString("Net = { Handle = function(x) return 'old' .. x end }"));
    EXPECT_EQ(state.Call("Net.Handle", 1)->at(0), Value("old1"));
    ASSERT_TRUE(state.DoString("Net.Handle = function(x) return 'new' .. x end"));
    EXPECT_EQ(state.Call("Net.Handle", 2)->at(0), Value("new2"));  // a replaced function is seen at once
    // Net.Handle changes from a function to a table, so the next call must look at the type again.
    // Deep gives a path of ten names, and its function returns the number of arguments it
    // received.
    ASSERT_TRUE(
        state.DoString("Net.Handle = { }  Deep = { a = { b = { c = { d = { e = { f = { g = { h = { i = "
                       "function(...) return select('#', ...) end } } } } } } } } }"));
    EXPECT_FALSE(state.Call("Net.Handle", 3).has_value());  // a table is no function: no call, no error
    ASSERT_TRUE(state.DoString("Net = nil"));
    // Now the first part of the path is gone, although earlier calls through it succeeded.
    EXPECT_FALSE(state.Call("Net.Handle", 4).has_value());
    // Names and argument counts beyond the cached stubs take the plain lookup.
    EXPECT_EQ(state.Call("Deep.a.b.c.d.e.f.g.h.i", 1)->at(0), Value(1));
    EXPECT_EQ(state.Call("Deep.a.b.c.d.e.f.g.h.i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)
                  ->at(0),
              Value(17));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(lua_gettop(state.L()), State::kIdleStackTop);
}

TEST(LuaState, CallsStillCarryTracebacksAfterTheStackWasCleared) {
    testing_support::LogCapture log;
    State state;
    ASSERT_TRUE(state.DoString("function fail() error('after clear') end"));
    // This also removes what the state keeps in its idle slots. The next call has to restore the
    // error handler before it runs anything, or the error would carry no traceback.
    lua_settop(state.L(), 0);  // what a careless user of L() might do
    EXPECT_FALSE(state.Call("fail").has_value());
    ASSERT_EQ(log.Errors(), 1);
    EXPECT_NE(log.lines().back().stackTrace.find("stack traceback:"), std::string::npos);
    EXPECT_EQ(lua_gettop(state.L()), State::kIdleStackTop);  // the handler slot is back
}

TEST(LuaState, TablesAndValuesRoundTrip) {
    State state;
    lua::Table t = state.NewTable();
    t.Set(1, "one");
    t.Set(2, 2.5);
    t.Set("flag", false);
    t.Set(Value(), 1);  // a nil key is ignored instead of raising outside a protected call
    // The length covers keys 1 and 2, while Pairs below also counts "flag" and so returns 3. The
    // nil key added to neither.
    EXPECT_EQ(t.Length(), 2u);
    EXPECT_EQ(t.Get<std::string>(1), "one");
    EXPECT_EQ(t.Get<double>(2), 2.5);
    // Get returns an optional, so a stored false differs from an absent key, which gives an empty
    // one.
    EXPECT_EQ(t.Get<bool>("flag"), false);
    EXPECT_FALSE(t.Get<int>("absent").has_value());
    EXPECT_FALSE(t.Get<int>(1).has_value());  // "one" is no integer
    EXPECT_EQ(t.Pairs().size(), 3u);

    // Passing the table as a reference shares it with the script: t[1] is "one" and #t is 2, which
    // join to "one2".
    state.SetGlobal("t", Value(lua::Reference(t)));
    EXPECT_EQ(Eval(state, "t[1] .. #t"), Value("one2"));
    EXPECT_EQ(Eval(state, "2^60"), Value(1152921504606846976.0));  // beyond 2^53: stays a double
    EXPECT_EQ(Eval(state, "3"), Value(3));
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

}  // namespace
