// TweenUtils as the scripts use it: value tweens with Lua callbacks on the UI toolkit's tween engine,
// failing callbacks (logged once, tween killed), released references, the setters and the card flip.
#include "battle/tween_utils.h"

#include <gtest/gtest.h>

#include "app/wiring.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "ui/ui_component.h"
#include "ui/ui_fixture.h"

namespace {

using host::TweenUtils;

// Runs the bindings in a Lua state of the fixture's own and drives the tweens with Step. The tween
// engine is a shared instance that outlives a test, so the destructor kills the tweens before it
// disposes of the state; otherwise they would still refer to Lua functions in a closed state.
class TweenUtilsTest : public ui_test::UITest {
  protected:
    TweenUtilsTest() { app::RegisterAllLuaBindings(state); }
    ~TweenUtilsTest() override {
        ui::Tweens::Instance().KillAll();
        state.Dispose();
    }
    void Run(const std::string& code) { ASSERT_TRUE(state.DoString(code, "=test")) << code; }
    // A failed evaluation turns into an empty value, and Number turns anything that is not a
    // number into -1. The tests expect no negative number, so either case fails the comparison
    // instead of passing unseen.
    lua::Value Eval(const std::string& expression) {
        return lua_test::Eval(state, expression).value_or(lua::Value());
    }
    double Number(const std::string& expression) { return Eval(expression).number().value_or(-1); }

    lua::State state;
};

// Four steps of 0.25 s cover the one second exactly, giving 2.5, 5, 7.5 and 10. The completion
// then runs once and the function reference is released, so the two further steps add no value.
TEST_F(TweenUtilsTest, FloatTweenCallsBackAndReleasesItsFunctions) {
    Run(R"(
        values, done = {}, 0
        tween = TweenUtils.TweenFloat(0, 10, 1, function(v) values[#values + 1] = v end,
                                      function() done = done + 1 end))");
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 1u);
    Step(0.25, 4);
    EXPECT_EQ(Number("#values"), 4);
    EXPECT_DOUBLE_EQ(Number("values[1]"), 2.5);  // linear
    EXPECT_DOUBLE_EQ(Number("values[4]"), 10);
    EXPECT_EQ(Number("done"), 1);
    EXPECT_EQ(Eval("tween.completed").truthy(), true);
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 0u);
    Step(0.25, 2);
    EXPECT_EQ(Number("#values"), 4);
}

// The completion function is optional: the first call leaves it out and the second passes nil.
// Both must run to their end values and release what they held.
TEST_F(TweenUtilsTest, VectorTweensPassVectors) {
    Run(R"(
        last2, last3 = nil, nil
        TweenUtils.TweenVector2(Vector2.New(0, 0), Vector2.New(4, 8), 0.5, function(v) last2 = v end)
        TweenUtils.TweenVector3(Vector3.New(0, 0, 0), Vector3.New(2, 4, 6), 0.5, function(v) last3 = v end, nil))");
    Step(0.25, 2);
    EXPECT_DOUBLE_EQ(Number("last2.y"), 8);
    EXPECT_DOUBLE_EQ(Number("last3.z"), 6);
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 0u);
}

// Runs the same failure through the three value types, since each passes its value to Lua in its
// own form. The ten steps cover 1 s of a 2 s tween, so a tween that survived its error would show
// up as ten calls and ten log lines.
TEST_F(TweenUtilsTest, AFailingCallbackIsLoggedOnceAndItsTweenKilled) {
    struct Case {
        const char* start;
    };
    const Case cases[] = {
        {"TweenUtils.TweenFloat(0, 1, 2, function(v) calls = calls + 1; error('boom') end)"},
        {"TweenUtils.TweenVector2(Vector2.New(0, 0), Vector2.New(1, 1), 2, function(v) calls = calls + 1; "
         "error('boom') end)"},
        {"TweenUtils.TweenVector3(Vector3.New(0, 0, 0), Vector3.New(1, 1, 1), 2, function(v) calls = calls + "
         "1; "
         "error('boom') end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The log is cleared for each case, because the counts below expect exactly one line of
        // each kind.
        log.Clear();
        Run(std::string("calls = 0; tween = ") + c.start);
        Step(0.1, 10);
        EXPECT_EQ(Number("calls"), 1);
        EXPECT_EQ(log.Count("boom"), 1);
        EXPECT_EQ(log.Count("TweenUtils: the update function failed; the tween is killed"), 1);
        EXPECT_TRUE(Eval("tween.killed").truthy());
        EXPECT_FALSE(Eval("tween.completed").truthy());
        EXPECT_EQ(TweenUtils::heldUpdateCount(), 0u) << "the killed tween gave back its references";
    }
}

TEST_F(TweenUtilsTest, StopTweenReleasesTheFunctionAndTheTweenEndsAtItsNextUpdate) {
    // `update` is kept in a global because StopTween is given the function, not the tween, and
    // needs that same function value.
    Run(R"(
        calls, done = 0, 0
        update = function(v) calls = calls + 1 end
        tween = TweenUtils.TweenFloat(0, 1, 2, update, function() done = done + 1 end))");
    Step(0.1);
    EXPECT_EQ(Number("calls"), 1);
    Run("TweenUtils.StopTween(update)");
    // The reference is gone at once, while the tween itself is still there. It finds its function
    // missing at its next update, logs that once and is killed, and its completion does not run.
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 0u);
    Step(0.1, 10);
    EXPECT_EQ(Number("calls"), 1);
    EXPECT_EQ(Number("done"), 0);
    EXPECT_EQ(log.Count("TweenUtils: the update function was released by StopTween; the tween is killed"), 1);
    EXPECT_TRUE(Eval("tween.killed").truthy());
}

// The completions add 1, 10 and 100, so the sum tells which of them ran: 110 means b and c but not
// a. SetKilledIsComplate on c outweighs the false passed to KillTween.
TEST_F(TweenUtilsTest, KilledTweensGiveBackTheirReferences) {
    Run(R"(
        done = 0
        a = TweenUtils.TweenFloat(0, 1, 2, function(v) end, function() done = done + 1 end)
        b = TweenUtils.TweenFloat(0, 1, 2, function(v) end, function() done = done + 10 end)
        c = TweenUtils.TweenFloat(0, 1, 2, function(v) end, function() done = done + 100 end)
        TweenUtils.SetKilledIsComplate(c, true))");
    Step(0.1);
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 3u);
    Run("TweenUtils.KillTween(a, false) TweenUtils.KillTween(b, true) TweenUtils.KillTween(c, false)");
    EXPECT_EQ(Number("done"), 110) << "b completes when killed with completion, c because it is set so";
    EXPECT_EQ(TweenUtils::heldUpdateCount(), 0u);
    Run("TweenUtils.KillTween(a, true)");  // a second kill does nothing
    EXPECT_EQ(Number("done"), 110);
}

TEST_F(TweenUtilsTest, SettersShapeTheRunningTween) {
    Run(R"(
        values, got = {}, nil
        holder = {}
        t = TweenUtils.TweenFloat(0, 1, 1, function(v) values[#values + 1] = v end)
        TweenUtils.SetDelay(t, 0.5)
        TweenUtils.SetEase(t, UI.EaseType.QuadIn)
        TweenUtils.SetLoops(t, 1, true)
        TweenUtils.SetTarget(t, holder)
        TweenUtils.OnComplete(t, function(self) got = self end, holder))");
    Step(0.4);
    EXPECT_EQ(Number("#values"), 0) << "still in the delay";
    // The clock is now at 1.0 s, 0.5 s into the tween, where QuadIn gives 0.5 * 0.5 = 0.25. The
    // next two steps reach the top at 1.5 s and the same 0.25 at 2.0 s.
    Step(0.6);
    EXPECT_DOUBLE_EQ(Number("values[#values]"), 0.25);  // QuadIn at 0.5
    Step(0.5, 2);
    EXPECT_DOUBLE_EQ(Number("values[#values]"), 0.25) << "on its way back";
    // Completion waits for the way back as well; its callback gets `holder` as its first argument.
    EXPECT_TRUE(Eval("got == nil").truthy());
    Step(0.5);
    EXPECT_TRUE(Eval("got == holder").truthy());
    // An error in the completion function is logged once and does not undo the end: the tween
    // still counts as completed.
    Run("t2 = TweenUtils.TweenFloat(0, 1, 1, function() end) TweenUtils.OnComplete(t2, function() "
        "error('late') end)");
    Step(0.5, 3);
    EXPECT_EQ(log.Count("late"), 1);
    EXPECT_TRUE(Eval("t2.completed").truthy());
}

// The flip takes 0.5 s and turns both sides together, the front staying 180 degrees behind the
// back. Which side shows changes once the back has passed 90 degrees. The hidden front at the
// start marks the card as closed.
TEST_F(TweenUtilsTest, TurnCardOpensAndClosesAndIgnoresASecondFlip) {
    auto part = std::make_shared<ui::UIComponent>();
    auto back = std::make_shared<ui::UIComponent>();
    auto front = std::make_shared<ui::UIComponent>();
    part->AddChild(back);
    part->AddChild(front);
    front->SetVisible(false);
    TweenUtils::TurnCard(part.get(), back.get(), front.get());
    Step(0.1);
    const float firstBack = back->rotationY();
    // After 0.1 s of 0.5 s the ease-out gives 1 - 0.8 * 0.8 = 0.36, so the back is at 64.8 degrees
    // and the front at -115.2.
    EXPECT_FLOAT_EQ(firstBack, 180 * 0.36f);  // quadratic ease-out at 0.2
    EXPECT_FLOAT_EQ(front->rotationY(), firstBack - 180);
    EXPECT_FALSE(front->visible()) << "not yet past 90 degrees";
    TweenUtils::TurnCard(part.get(), back.get(), front.get());  // ignored: the card is turning
    // At 0.4 of the time the factor is 1 - 0.6 * 0.6 = 0.64, so the back stands at 115.2 degrees,
    // past the 90 where the front comes into view.
    Step(0.1);
    EXPECT_GT(back->rotationY(), firstBack);
    EXPECT_TRUE(front->visible());
    Step(0.1, 3);
    EXPECT_FLOAT_EQ(back->rotationY(), 180);
    EXPECT_FLOAT_EQ(front->rotationY(), 0);
    EXPECT_TRUE(front->visible());
    EXPECT_FALSE(back->visible());
    // Its front shows now: the next flip closes it, the back turning into view past 90 degrees.
    TweenUtils::TurnCard(part.get(), back.get(), front.get());
    // Two steps of 0.25 s make up the whole flip. The angles run back to 0 for the back and 180
    // for the front, so the card can be opened again.
    Step(0.25);
    Step(0.25);
    EXPECT_TRUE(back->visible());
    EXPECT_FALSE(front->visible());
    EXPECT_FLOAT_EQ(back->rotationY(), 0);
    EXPECT_FLOAT_EQ(front->rotationY(), 180);
}

}  // namespace
