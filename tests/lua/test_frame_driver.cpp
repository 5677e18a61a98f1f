/*
 * Checks that a FrameDriver component turns engine steps into the UpdateBeat, LateUpdateBeat and
 * FixedUpdateBeat events of a Lua state. The state has to be started before Attach; after that,
 * scripts add handlers and engine.Step triggers them.
 */
#include "lua/frame_driver.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "lua/state.h"
#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::Value;
using lua_test::Eval;

TEST(LuaFrameDriver, RaisesTheFrameEventsEachFrame) {
    testing_support::LogCapture log;
    engine::Engine engine;
    lua::State state;
    ASSERT_TRUE(state.Start());
    auto* driver = engine.CreateNode("GameManager")->AddComponent<lua::FrameDriver>();
    ASSERT_TRUE(driver->Attach(state));
    // The second argument of Add comes back as the handler's self, which is how OnLate can read
    // its name. Remove is given the same function and object pair.
    ASSERT_TRUE(state.DoString(R"(
        order, fixed, dt = {}, 0, 0
        UpdateBeat:Add(function(d) order[#order + 1] = "update" dt = d end)
        UpdateBeat:Add(function() error("faulty handler") end)
        local obj = { name = "late" }
        function obj:OnLate() order[#order + 1] = self.name end
        LateUpdateBeat:Add(obj.OnLate, obj)
        function unhook() LateUpdateBeat:Remove(obj.OnLate, obj) end
        FixedUpdateBeat:Add(function(step) fixed = fixed + 1 end)
    )"));
    engine.Step(0.05);
    EXPECT_EQ(Eval(state, "table.concat(order, ' ')"), Value("update late"));
    EXPECT_EQ(Eval(state, "fixed"), Value(2));  // 0.05 s holds two 0.02 s steps
    EXPECT_EQ(Eval(state, "dt"), Value(0.05));
    EXPECT_EQ(log.Count("faulty handler"), 1);  // logged; the other handlers still ran

    // The 0.06 s now available hold three more 0.02 s steps, so the count goes from 2 to 5.
    engine.Step(0.05);  // 0.01 s carried over + 0.05 s
    EXPECT_EQ(Eval(state, "fixed"), Value(5));

    // Emptying order leaves just the next frame's entries, so a missing "late" proves the removal.
    ASSERT_TRUE(state.DoString("unhook() order = {}"));
    engine.Step(0.05);
    EXPECT_EQ(Eval(state, "table.concat(order, ' ')"), Value("update"));
}

TEST(LuaFrameDriver, AttachNeedsAStartedState) {
    testing_support::LogCapture log;
    engine::Engine engine;
    lua::State state;
    auto* driver = engine.CreateNode("GameManager")->AddComponent<lua::FrameDriver>();
    EXPECT_FALSE(driver->Attach(state));
    EXPECT_TRUE(log.Has("the frame driver needs a started state"));
    engine.Step(0.1);  // nothing to call, nothing logged
    // The single error is the one from the refused Attach; the step added none.
    EXPECT_EQ(log.Errors(), 1);
}

}  // namespace
