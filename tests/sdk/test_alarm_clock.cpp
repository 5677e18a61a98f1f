// The game clock on the engine's manual real-time counter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sdk/alarm_clock_manager.h"
#include "sdk/lua_bindings.h"
#include "support/log_capture.h"

namespace {

using host::AlarmClockItem;
using host::AlarmClockManager;

// The clock runs on the engine's manual counter, so each Step sets exactly how much time passes.
// Handlers made by Alarm append to `rung`, which thus shows both which alarms rang and in what
// order.
class AlarmClock : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = engine.CreateNode("AlarmClock")->AddComponent<AlarmClockManager>();
        engine.Step(0.5);  // the counter is past 0, like a real one
    }

    // An alarm that writes its name into `rung` when it rings.
    AlarmClockItem Alarm(double time, const std::string& name) {
        return AlarmClockItem(time, [this, name] { rung.push_back(name); });
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    AlarmClockManager* clock = nullptr;
    std::vector<std::string> rung;
};

TEST_F(AlarmClock, StartsFromTheGivenTimeAndRunsOnTheRealTimeCounter) {
    EXPECT_FALSE(clock->IsRunning());
    ASSERT_TRUE(clock->SetStartTime(1000.25));
    EXPECT_EQ(clock->GetTime(), 1000);
    EXPECT_DOUBLE_EQ(clock->GetAccurateTime(), 1000.25);
    clock->AddACTime("a", Alarm(1001, "a"));
    clock->AddACTime("b", Alarm(1001.5, "b"));
    // Time goes from 1000.25 to 1000.75, still inside second 1000, so nothing may ring yet.
    engine.Step(0.5);
    EXPECT_TRUE(rung.empty());
    engine.Step(0.25);  // the clock reaches 1001: "a" belongs to the second ending there
    EXPECT_EQ(clock->GetTime(), 1001);
    EXPECT_EQ(rung, std::vector<std::string>{"a"});
    // The clock reaches 1002, and "b" at 1001.5 rings with the second that ends there, not at its
    // own fraction.
    engine.Step(1);
    EXPECT_EQ(rung, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(clock->HasACItem("a"));
    EXPECT_DOUBLE_EQ(clock->GetAccurateTime(), 1002);
}

TEST_F(AlarmClock, ACorrectionBelowThirtySecondsCatchesUpAndALargerOneJumps) {
    struct Case {
        double correction;
        std::vector<std::string> rings;
        double accurate;
    };
    // The gap counts from the whole second 1000, not from 1000.25: 1029.9 is 29.9 away and catches
    // up, while 1030.0 is 30 away and jumps, though just 29.75 s later than the accurate time.
    const std::vector<Case> cases = {
        {1010.5, {"1005", "1010"}, 1010.5},  // forward, below 30 s: the seconds up to 1010 ring in order
        {1029.9, {"1005", "1010", "1020"}, 1029.9},
        {1030.0, {}, 1030.0},  // 30 s or more: a jump, nothing rings for the gap
        {990.0, {}, 990.0},    // backwards: a jump too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.correction);
        rung.clear();
        ASSERT_TRUE(clock->SetStartTime(1000.25));
        // Added latest first, so that ringing in ascending order must come from their times and
        // not from the order of adding.
        for (const char* time : {"1020", "1010", "1005"})
            clock->AddACTime(time, Alarm(std::stod(time), time));
        ASSERT_TRUE(clock->SetStartTime(c.correction));
        EXPECT_EQ(rung, c.rings);
        EXPECT_NEAR(clock->GetAccurateTime(), c.accurate, 1e-9);
        for (const char* time : {"1020", "1010", "1005"}) clock->RemoveACItem(time);
    }
}

TEST_F(AlarmClock, RefusesStartTimesThatAreNotFiniteOrOutOfRange) {
    ASSERT_TRUE(clock->SetStartTime(50));
    // Covers values that are not finite and finite ones too large in either direction; a refusal
    // must leave the clock at 50.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        EXPECT_FALSE(clock->SetStartTime(bad)) << bad;
        EXPECT_EQ(clock->GetTime(), 50);
    }
    EXPECT_TRUE(log.Has("AlarmClockManager.SetStartTime refuses"));
}

TEST_F(AlarmClock, ADayLongPauseCatchesUpInOneStepRingingEachAlarmOnce) {
    ASSERT_TRUE(clock->SetStartTime(0));
    clock->AddACTime("late", Alarm(50000, "late"));
    clock->AddACTime("early", Alarm(10, "early"));
    clock->AddACTime("tomorrow", Alarm(90000, "tomorrow"));
    // One step crosses 86400 whole seconds. "early" rings before "late" though added after it, and
    // "tomorrow" at 90000 stays pending.
    engine.Step(86400.5);
    EXPECT_EQ(rung, (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(clock->GetTime(), 86400);
    EXPECT_NEAR(clock->GetAccurateTime(), 86400.5, 1e-6);
    EXPECT_TRUE(clock->HasACItem("tomorrow"));
    // A further tick shows that alarms which rang during the catch-up are gone, not waiting to
    // ring again.
    engine.Step(1);
    EXPECT_EQ(rung.size(), 2u);
}

TEST_F(AlarmClock, AnAlarmAtOrBeforeTheClockRingsAtTheNextTick) {
    ASSERT_TRUE(clock->SetStartTime(100));
    clock->AddACTime("now", Alarm(100, "now"));
    clock->AddACTime("past", Alarm(42, "past"));
    // The tick takes both alarms in order of time, 42 before 100, though "now" was added first.
    engine.Step(1);
    EXPECT_EQ(rung, (std::vector<std::string>{"past", "now"}));
    EXPECT_FALSE(clock->HasACItem("now"));
    EXPECT_FALSE(clock->HasACItem("past"));
}

TEST_F(AlarmClock, AFailingHandlerAffectsOnlyItsOwnAlarmWhichRingsOnce) {
    ASSERT_TRUE(clock->SetStartTime(0));
    int failures = 0;
    clock->AddACTime("broken", AlarmClockItem(1, [&] {
                         ++failures;
                         throw std::runtime_error("handler broke");
                     }));
    clock->AddACTime("fine", Alarm(1, "fine"));
    // Both alarms are due in the first tick; the second shows that the one that threw is not tried
    // again.
    engine.Step(1);
    engine.Step(1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(rung, std::vector<std::string>{"fine"});
    EXPECT_TRUE(log.Has("AlarmClockManager alarm broken failed: handler broke"));
}

TEST_F(AlarmClock, HandlersMayAddAndRemoveAlarmsWhichTakesEffectAfterTheTick) {
    ASSERT_TRUE(clock->SetStartTime(0));
    clock->AddACTime("first", AlarmClockItem(1, [&] {
                         rung.push_back("first");
                         clock->AddACTime("added", Alarm(1, "added"));  // active from the next tick
                         clock->RemoveACItem("removed");                // gone after this tick
                     }));
    clock->AddACTime("removed", Alarm(5, "removed"));
    clock->AddACTime("self", AlarmClockItem(1, [&] {
                         rung.push_back("self");
                         clock->RemoveACItem("self");
                     }));
    // The clock stands at 1 after this tick. "added" is due at 1 as well but was added while the
    // tick ran, so it waits for the next. "removed" was due at 5, so its absence comes from the
    // removal and not from ringing.
    engine.Step(1);
    EXPECT_EQ(rung, (std::vector<std::string>{"first", "self"}));
    EXPECT_TRUE(clock->HasACItem("added"));
    EXPECT_FALSE(clock->HasACItem("removed"));
    EXPECT_FALSE(clock->HasACItem("self"));
    engine.Step(1);
    EXPECT_EQ(rung, (std::vector<std::string>{"first", "self", "added"}));
}

TEST_F(AlarmClock, ReplacingAnAlarmReleasesTheOldHandler) {
    auto held = std::make_shared<int>(0);
    clock->AddACTime("k", AlarmClockItem(10, [held] {}));
    // Counts the test's own pointer and the copy inside the stored handler; the drop to 1 below
    // shows that the clock keeps nothing of the replaced alarm.
    EXPECT_EQ(held.use_count(), 2);
    clock->AddACTime("k", Alarm(10, "new"));
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(AlarmClock, ScriptsSetTheClockAndRingLuaFunctionsOnce) {
    lua::State state;
    Kvo::RegisterSdkBindings(state);
    ASSERT_TRUE(state.DoString(R"(
        function use(c)
          clock = c
          clock:SetStartTime(500)
          rings = {}
          clock:AddACTime("boom", AlarmClockItem.New(501, function() error("alarm broke") end))
          clock:AddACTime("ok", AlarmClockItem.New(501, function() rings[#rings + 1] = clock:GetTime() end))
          clock:AddACTime("silent", AlarmClockItem.New(502))
          accurate = clock:GetAccurateTime()
        end
    )"));
    ASSERT_TRUE(state.Call("use", clock));
    EXPECT_EQ(lua_test::Eval(state, "accurate"), lua::Value(500));
    // Both handlers for 501 are due in this tick, and the error in "boom" must not keep "ok" from
    // ringing. Inside "ok" the clock already reads 501, and the second tick adds no further ring.
    engine.Step(1);
    engine.Step(1);
    EXPECT_EQ(lua_test::Eval(state, "#rings .. ' ' .. rings[1]"), lua::Value("1 501"));
    EXPECT_TRUE(log.Has("alarm broke"));
    // An alarm made without a function is still taken off when its time comes.
    EXPECT_FALSE(clock->HasACItem("silent"));
    state.Dispose();
}

}  // namespace
