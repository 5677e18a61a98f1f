/*
 * Plays transitions on the fixture's manual clock and counts how often their completion callback
 * runs. Play starts the time, Step moves it on, and the callback is due after the delay and all
 * repeats, unless the transition is stopped or its component disposed first.
 */
#include "ui/transition.h"

#include <gtest/gtest.h>

#include "ui/ui_component.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UITest, TransitionCallsBackAfterItsDuration) {
    ui::Transition t("ani_health_tips", 1.0);
    int done = 0;
    t.Play([&] { ++done; });
    EXPECT_TRUE(t.playing());
    Step(0.1, 9);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(t.time(), 0.9, 1e-5);
    Step(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.playing());
    Step(0.1, 20);
    EXPECT_EQ(done, 1);
}

TEST_F(UITest, TransitionRepeatsDelaysAndStops) {
    ui::Transition t("t", 0.5);
    int done = 0;
    t.Play(2, 0.25, [&] { ++done; });
    Step(0.25, 4);  // 0.25 delay + 0.75 of the two plays
    EXPECT_EQ(done, 0);
    // The fifth step reaches 0.25 + 2 * 0.5 = 1.25 seconds, the end of the second play.
    Step(0.25);
    EXPECT_EQ(done, 1);

    t.Play([&] { ++done; });
    Step(0.25);
    t.Stop();  // no callback
    EXPECT_FALSE(t.playing());
    Step(0.25, 4);
    EXPECT_EQ(done, 1);

    t.Play([&] { ++done; });
    // With true, Stop runs the callback itself, before any frame has passed.
    t.Stop(true);
    EXPECT_EQ(done, 2);

    t.Play([&] { done += 10; });
    t.Play([&] { ++done; });  // a new play replaces the callback of the old one
    Step(0.25, 2);
    EXPECT_EQ(done, 3);
}

TEST_F(UITest, DisposedComponentEndsItsTransitionsQuietly) {
    auto component = std::make_shared<ui::UIComponent>();
    int done = 0;
    component->AddTransition("ani", 0.5)->Play([&] { ++done; });
    component->Dispose();
    Step(0.25, 4);
    EXPECT_EQ(done, 0);
    // Once the component is gone too, its transition must leave no tween behind.
    component.reset();
    Step(0.25);
    EXPECT_EQ(ui::Tweens::Instance().count(), 0u);
}

}  // namespace
}  // namespace ui_test
