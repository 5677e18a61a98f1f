/*
 * Runs Lua coroutines on the engine's frame loop and checks when they resume, when they stay
 * cancelled and how their errors surface. A test starts a coroutine through DoString, moves time
 * forward with engine.Step and reads the script's globals back, so the waits depend on the step
 * sizes passed in and not on real time. The fixture must name a routine owner from the same engine
 * that is stepped, and start the state, before a script can use the coroutine functions. The log
 * capture shows whether a resume raised an error.
 */
#include "lua/coroutines.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "lua/state.h"
#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::Value;
using lua_test::ErrorOf;
using lua_test::Eval;

struct Owner : engine::Component {};

class LuaCoroutines : public ::testing::Test {
  protected:
    void SetUp() override {
        state.SetRoutineOwner(engine.CreateNode("lua")->AddComponent<Owner>());
        ASSERT_TRUE(state.Start());
    }
    // Joins the trail table into one string so that a test can compare the whole order of events
    // at once. The optional is dereferenced unchecked, so the script must have created trail
    // first.
    std::string Trail() { return *Eval(state, "table.concat(trail, ' ')")->string(); }

    // Members are destroyed in reverse order: the state goes first, while the engine with the
    // owner component still exists, and the log outlives both.
    testing_support::LogCapture log;
    engine::Engine engine;
    lua::State state;
};

TEST_F(LuaCoroutines, WaitsFramesAndSecondsOnTheManualClock) {
    ASSERT_TRUE(state.DoString(R"(
        trail = {}
        co = coroutine.start(function(tag)
          trail[#trail + 1] = tag
          coroutine.step(2)
          trail[#trail + 1] = "stepped"
          coroutine.wait(1.0)
          trail[#trail + 1] = "waited"
        end, "start")
    )"));
    EXPECT_EQ(Trail(), "start");  // the first step runs at once
    // coroutine.step(2) needs two frames: this one must leave the trail as it is, and the next one
    // resumes the coroutine.
    engine.Step(0.1);
    EXPECT_EQ(Trail(), "start");
    engine.Step(0.1);
    EXPECT_EQ(Trail(), "start stepped");
    for (int i = 0; i < 9; ++i) engine.Step(0.1);
    EXPECT_EQ(Trail(), "start stepped");  // 0.9 s of the second
    engine.Step(0.1);
    EXPECT_EQ(Trail(), "start stepped waited");
    EXPECT_EQ(Eval(state, "coroutine.status(co)"), Value("dead"));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(LuaCoroutines, WaitZeroGivesTheFrameBackAndTimeScaleApplies) {
    ASSERT_TRUE(state.DoString(R"(
        ticks = 0
        coroutine.start(function() while true do ticks = ticks + 1 coroutine.wait(0) end end)
        slow = false
        coroutine.start(function() coroutine.wait(0.5) slow = true end)
    )"));
    // At scale 0.5 a Step(0.5) adds 0.25 game seconds. The 0.5 s wait therefore stands at 0.25
    // after the first step and ends with the second, while ticks goes from 1 at the start to 2 and
    // then 3.
    engine::Time::SetTimeScale(0.5);
    engine.Step(0.5);
    EXPECT_EQ(Eval(state, "ticks"), Value(2));     // once per frame, not in a loop within the frame
    EXPECT_EQ(Eval(state, "slow"), Value(false));  // 0.5 game seconds take 1 s at half speed
    engine.Step(0.5);
    EXPECT_EQ(Eval(state, "ticks"), Value(3));
    EXPECT_EQ(Eval(state, "slow"), Value(true));
}

TEST_F(LuaCoroutines, StopCancelsAWaitAndErrorsAreLoggedWithTheTraceback) {
    ASSERT_TRUE(state.DoString(R"(
        done = false
        local co = coroutine.start(function() coroutine.wait(0.2) done = true end)
        coroutine.stop(co)
        coroutine.start(function() coroutine.step() error("late failure") end)
    )"));
    // Five steps make 0.5 s, well past the 0.2 s wait, so done can stay false only because of the
    // stop.
    for (int i = 0; i < 5; ++i) engine.Step(0.1);
    EXPECT_EQ(Eval(state, "done"), Value(false));
    ASSERT_EQ(log.Errors(), 1);
    EXPECT_NE(log.lines().back().message.find("late failure"), std::string::npos);
    EXPECT_NE(log.lines().back().stackTrace.find("stack traceback:"), std::string::npos);
    EXPECT_NE(ErrorOf(state, "coroutine.wait(1)").find("coroutine.wait must be called inside a coroutine"),
              std::string::npos);
}

TEST_F(LuaCoroutines, PendingWaitsOfADisposedStateNeverResume) {
    ASSERT_TRUE(state.DoString("coroutine.start(function() coroutine.step() error('must not run') end)"));
    // The coroutine is still waiting for its next frame here. If a later step resumed it, its
    // error call would show up in the log count.
    state.Dispose();
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(log.Errors(), 0);
}

}  // namespace
