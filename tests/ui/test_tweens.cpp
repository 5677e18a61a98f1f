/*
 * Checks the easing curves on their own, then tweens driven by engine frames. Tweens::To starts a
 * tween and returns a shared pointer for configuring it; frames advance its value and call its
 * callbacks until it completes or is killed. The manager then drops it, but the pointer held by
 * the test still gives its last value and state.
 */
#include "ui/tweens.h"

#include <gtest/gtest.h>

#include "engine/time.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::Ease;
using ui::Tweens;

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t, value;
    };
    // QuadInOut joins two halves: 2 * 0.25 * 0.25 = 0.125 at 0.25, and 1 - 0.125 = 0.875 at 0.75.
    // The last two inputs lie outside 0 to 1 and must be clamped: unclamped, QuadOut at 1.5 would
    // fall back to 0.75 and SineIn at -1 would give 1.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},      {Ease::QuadIn, 0.5f, 0.25f},
        {Ease::QuadOut, 0.5f, 0.75f},      {Ease::QuadInOut, 0.25f, 0.125f},
        {Ease::QuadInOut, 0.75f, 0.875f},  {Ease::SineIn, 0.5f, 0.2928932f},
        {Ease::SineOut, 0.5f, 0.7071068f}, {Ease::SineInOut, 0.25f, 0.1464466f},
        {Ease::CubicOut, 0.5f, 0.875f},    {Ease::QuadOut, 1.5f, 1.0f},
        {Ease::SineIn, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ui::EaseValue(c.ease, c.t), c.value, 1e-6) << static_cast<int>(c.ease) << " " << c.t;
}

TEST_F(UITest, TweenMovesWithTheFrameAndCompletesOnce) {
    std::vector<float> updates;
    int completed = 0;
    auto tween = Tweens::Instance().To(0.0f, 10.0f, 1.0);
    tween->SetEase(Ease::QuadIn)
        .OnUpdate([&](ui::Tweener& t) { updates.push_back(t.value().x); })
        .OnComplete([&](ui::Tweener&) { ++completed; });
    Step(0.5);
    EXPECT_FLOAT_EQ(tween->value().x, 2.5f);
    Step(0.25, 2);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tween->completed());
    // Squared progress times 10: 0.5 gives 2.5, 0.75 gives 5.625. The finishing frame also sends
    // an update, with the exact end value.
    EXPECT_EQ(updates, (std::vector<float>{2.5f, 5.625f, 10.0f}));
    EXPECT_EQ(Tweens::Instance().count(), 0u);
}

TEST_F(UITest, TweenDelayRepeatAndYoyo) {
    auto tween = Tweens::Instance().To(engine::Vector2{0, 0}, engine::Vector2{10, 20}, 1.0);
    int completed = 0;
    // One repeat means two plays, and yoyo runs the second backwards, so the tween ends where it
    // began after 0.5 + 2 * 1.0 = 2.5 seconds.
    tween->SetEase(Ease::Linear).SetDelay(0.5).SetRepeat(1, true).OnComplete([&](ui::Tweener&) {
        ++completed;
    });
    Step(0.25, 2);
    EXPECT_EQ(tween->value().vec2(), (engine::Vector2{0, 0}));
    Step(0.25);
    EXPECT_EQ(tween->value().vec2(), (engine::Vector2{2.5f, 5}));
    Step(0.25, 4);  // 0.25 into the second, backward play
    // 1.75 seconds less the delay is 1.25, so the way back is a quarter done and 0.75 of the range
    // is left.
    EXPECT_EQ(tween->value().vec2(), (engine::Vector2{7.5f, 15}));
    EXPECT_EQ(completed, 0);
    Step(0.25, 3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tween->value().vec2(), (engine::Vector2{0, 0}));
}

TEST_F(UITest, TweenKillAndTargets) {
    int target = 0;
    int completed = 0;
    auto colour = Tweens::Instance().To(engine::Color{0, 0, 0, 0}, engine::Color{1, 1, 1, 1}, 2.0);
    colour->SetTarget(&target).OnComplete([&](ui::Tweener&) { ++completed; });
    // This one has no target, so killing by target below must leave it running.
    auto vector = Tweens::Instance().To(engine::Vector3{0, 0, 0}, engine::Vector3{1, 2, 3}, 2.0);
    EXPECT_TRUE(Tweens::Instance().IsTweening(&target));

    Tweens::Instance().Kill(&target, true);  // jumps to the end and completes
    EXPECT_EQ(colour->value().color(), (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tweens::Instance().IsTweening(&target));

    Step(1.0);
    // Halfway through, 1 - 0.5 * 0.5 = 0.75 of each component.
    EXPECT_EQ(vector->value().vec3(), (engine::Vector3{0.75f, 1.5f, 2.25f}));  // default ease: quadratic out
    vector->Kill();
    Step(1.0);
    EXPECT_FALSE(vector->completed());
    EXPECT_EQ(vector->value().vec3(), (engine::Vector3{0.75f, 1.5f, 2.25f}));
}

TEST_F(UITest, AKilledTweenLetsGoOfItsCallbacksAndMayCountAsComplete) {
    auto held = std::make_shared<int>(0);
    auto plain = Tweens::Instance().To(0.0f, 1.0f, 2.0);
    plain->OnUpdate([held](ui::Tweener&) {}).OnComplete([held](ui::Tweener&) { ++*held; });
    int completed = 0;
    auto counted = Tweens::Instance().To(0.0f, 1.0f, 2.0);
    counted->SetKilledIsComplete(true).OnComplete([&](ui::Tweener&) { ++completed; });
    Step(0.5);
    // One reference here and one in each of the two callbacks; the count shows when the callbacks
    // are destroyed.
    EXPECT_EQ(held.use_count(), 3);
    plain->Kill();
    // The setting makes a plain kill call OnComplete, but unlike a kill that asks for completion
    // it does not jump to the end.
    counted->Kill();
    EXPECT_EQ(held.use_count(), 1) << "the callbacks went with the kill";
    EXPECT_EQ(*held, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_LT(counted->value().x, 1.0f) << "the value stays where it was";
}

TEST_F(UITest, TweenFollowsTheTimeScaleUnlessToldNot) {
    engine::Time::SetTimeScale(0.5);
    auto game = Tweens::Instance().To(0.0f, 1.0f, 1.0);
    auto real = Tweens::Instance().To(0.0f, 1.0f, 1.0);
    game->SetEase(Ease::Linear);
    real->SetEase(Ease::Linear).SetIgnoreEngineTimeScale(true);
    // Half a second of real time is 0.25 of scaled time, so the two linear tweens part.
    Step(0.5);
    EXPECT_FLOAT_EQ(game->value().x, 0.25f);
    EXPECT_FLOAT_EQ(real->value().x, 0.5f);
}

}  // namespace
}  // namespace ui_test
