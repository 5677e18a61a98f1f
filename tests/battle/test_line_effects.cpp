// The chain lightning and the Bezier line on real line renderers and the manual clock: the curve's
// points for known ends, the anchors, the frozen line at time scale 0, the clearing on enable and
// disable, the detail clamp and the texture scroll with its rest beyond +-1; and no log line per point.
#include <gtest/gtest.h>

#include <memory>

#include "battle/beizer_line.h"
#include "battle/uv_chain_lightning.h"
#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/time.h"
#include "support/log_capture.h"

namespace {

using engine::Vector3;
using host::BeizerLine;
using host::UVChainLightning;

// The curve points are float sums, so each axis is compared with a tolerance instead of exactly;
// `what` names the point in the failure message.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

// Make puts the line renderer on the node before the effect, so that the effect finds it there,
// and points `line` at the newest one. The log is declared before the engine and so is destroyed
// after it, which keeps it listening while the engine shuts down.
class LineEffectsTest : public ::testing::Test {
  protected:
    template <class T>
    T* Make() {
        engine::Node* node = engine.CreateNode("Effect");
        line = node->AddComponent<engine::LineRenderer>();
        return node->AddComponent<T>();
    }
    testing_support::LogCapture log;
    engine::Engine engine;
    engine::LineRenderer* line = nullptr;
};

// The control point lies midway between the ends in x and z, at the sum of both heights plus 10.
// In the third case that is 1 + 5 + 10 = 16, and the middle of the curve is 0.25 * 1 + 0.5 * 16 +
// 0.25 * 5 = 9.5 high.
TEST_F(LineEffectsTest, TheLightningArcsOverTheSumOfItsHeightsPlusTen) {
    auto* lightning = Make<UVChainLightning>();
    struct Case {
        Vector3 start, end, control, middle;
    };
    for (const Case& c : {Case{{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {5, 5, 0}},
                          Case{{0, 3, 0}, {0, 3, 8}, {0, 16, 4}, {0, 9.5f, 4}},
                          Case{{-2, 1, 4}, {6, 5, -4}, {2, 16, 0}, {2, 9.5f, 0}}}) {
        lightning->mStartPos = c.start;
        lightning->mEndPos = c.end;
        engine.Step(1.0 / 30);
        ExpectNear(UVChainLightning::ControlPoint(c.start, c.end), c.control, "control");
        // Point i stands at t = (i + 1) / 100, so index 49 is the middle and index 99 the end.
        ASSERT_EQ(line->positionCount(), 100);
        ASSERT_EQ(lightning->_linePosList.size(), 100u);
        ExpectNear(line->GetPosition(49), c.middle, "t = 0.5");
        ExpectNear(line->GetPosition(99), c.end, "the end itself");
        // The first point is t = 0.01, not the start.
        const Vector3 first = c.start * 0.9801f + c.control * 0.0198f + c.end * 0.0001f;
        ExpectNear(line->GetPosition(0), first, "t = 0.01");
    }
    EXPECT_EQ(log.lines().size(), 0u);  // no line per point per frame
}

// An anchored end is the node's position plus its y offset plus its offset vector: (1, 2, 3)
// lifted by 1 and moved by (0, 0, 1) gives (1, 3, 4). The stored positions do not count meanwhile.
TEST_F(LineEffectsTest, TheLightningFollowsItsAnchorsLiftedAndOffset) {
    auto* lightning = Make<UVChainLightning>();
    engine::Node* from = engine.CreateNode("From");
    engine::Node* to = engine.CreateNode("To");
    from->localPosition = {1, 2, 3};
    to->localPosition = {9, 0, 3};
    lightning->start = from;
    lightning->target = to;
    lightning->yOffset_Start = 1;
    lightning->mOffsetStartPos = {0, 0, 1};
    lightning->yOffset_End = 2;
    lightning->mOffsetEndPos = {-1, 0, 0};
    lightning->mStartPos = {100, 100, 100};  // unused while anchored
    engine.Step(1.0 / 30);
    ExpectNear(lightning->StartPoint(), {1, 3, 4}, "start");
    ExpectNear(lightning->EndPoint(), {8, 2, 3}, "end");
    ExpectNear(line->GetPosition(99), {8, 2, 3}, "last point");

    lightning->SetEnabled(false);  // clears the line and both anchors
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_TRUE(lightning->_linePosList.empty());
    EXPECT_FALSE(lightning->start);
    EXPECT_FALSE(lightning->target);
    // An anchor set while the effect is disabled does not survive either, because enabling clears
    // them again. Anchors must be set after enabling.
    lightning->start = from;
    lightning->SetEnabled(true);
    EXPECT_FALSE(lightning->start);
    engine.Step(1.0 / 30);
    ExpectNear(line->GetPosition(99), {0, 0, 0}, "back on mEndPos");
}

// The end moves during the pause, yet the drawn line keeps the old one. The first running frame
// draws the new end, so nothing is lost by the pause.
TEST_F(LineEffectsTest, LinesFreezeWhileTheGameIsPaused) {
    auto* lightning = Make<UVChainLightning>();
    lightning->mEndPos = {10, 0, 0};
    engine.Step(1.0 / 30);
    engine::Time::SetTimeScale(0);
    lightning->mEndPos = {20, 0, 0};
    engine.Step(1.0 / 30);
    ExpectNear(line->GetPosition(99), {10, 0, 0}, "kept");
    engine::Time::SetTimeScale(1);
    engine.Step(1.0 / 30);
    ExpectNear(line->GetPosition(99), {20, 0, 0}, "moves again");
}

// The detail is held within 1 to 100 and the clamped value is written back to the field. With a
// detail of 1 the single point is at t = 1, the end itself.
TEST_F(LineEffectsTest, TheBezierLineClampsItsDetailAndArcsAtItsHeight) {
    auto* bezier = Make<BeizerLine>();
    EXPECT_EQ(bezier->_detail, 50);
    bezier->_StartPos = {0, 0, 0};
    bezier->_EndPos = {4, 2, 8};
    bezier->_hight = 6;
    struct Case {
        int detail, clamped;
    };
    for (const Case& c : {Case{50, 50}, Case{0, 1}, Case{-3, 1}, Case{500, 100}, Case{100, 100}}) {
        bezier->_detail = c.detail;
        engine.Step(1.0 / 30);
        EXPECT_EQ(bezier->_detail, c.clamped) << c.detail;
        ASSERT_EQ(line->positionCount(), c.clamped) << c.detail;
        ExpectNear(line->GetPosition(c.clamped - 1), {4, 2, 8}, "ends on the end");
    }
    // Two points stand at t = 0.5 and 1. Unlike the lightning, the control height is _hight itself
    // and adds nothing from the ends: 0.5 * 6 + 0.25 * 2 = 3.5.
    bezier->_detail = 2;
    engine.Step(1.0 / 30);
    ExpectNear(line->GetPosition(0), {2, 3.5f, 4}, "t = 0.5 under the control point (2, 6, 4)");
}

// At speed 1 a frame of 0.25 s adds 0.25. Without a delay the frame after 1 starts over at 0. With
// a delay of 0.5 s two more frames run on, to 1.25 and 1.5, before the restart. The y offset
// mirrors this with its negative speed.
TEST_F(LineEffectsTest, TheTextureScrollsAndRestsBeyondOneBeforeItRestarts) {
    struct Case {
        float loopDelay;
        std::vector<float> offsets;  // after each frame of 0.25 s at speed 1
    };
    for (const Case& c : {Case{0, {0.25f, 0.5f, 0.75f, 1, 0, 0.25f}},
                          Case{0.5f, {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 0, 0.25f}}}) {
        auto* bezier = Make<BeizerLine>();
        line->material = std::make_shared<engine::Material>();
        bezier->offsetXSpeed = 1;
        bezier->offsetYSpeed = -1;
        bezier->loopDelay = c.loopDelay;
        engine.Step(0);  // the first frame's time is 0
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            engine.Step(0.25);
            EXPECT_FLOAT_EQ(line->material->GetTextureOffset("_MainTex").x, c.offsets[i])
                << "delay " << c.loopDelay << " frame " << i;
            EXPECT_FLOAT_EQ(line->material->GetTextureOffset("_MainTex").y, -c.offsets[i]);
        }
        // Removes this case's effect before the next one is made, so that just one is running in
        // each pass.
        engine.DestroyImmediate(&bezier->node());
    }
}

// The component keeps its own offset and overwrites the material's, so the 0.7 set from outside is
// gone after a frame even with both speeds at 0.
TEST_F(LineEffectsTest, TheOffsetIsWrittenEveryFrameAndStandsStillWhenPaused) {
    auto* bezier = Make<BeizerLine>();
    line->material = std::make_shared<engine::Material>();
    line->material->SetTextureOffset("_MainTex", {0.7f, 0.7f});
    engine.Step(0.25);
    EXPECT_EQ(line->material->GetTextureOffset("_MainTex"),
              (engine::Vector2{0, 0}));  // speeds 0: still written

    bezier->offsetXSpeed = 1;
    engine.Step(0.25);
    engine::Time::SetTimeScale(0);
    engine.Step(0.25);
    // One running frame gives 0.25; the paused frame adds nothing.
    EXPECT_FLOAT_EQ(line->material->GetTextureOffset("_MainTex").x, 0.25f);
    engine::Time::SetTimeScale(1);

    line->material = nullptr;  // no material: the line is still drawn
    bezier->_EndPos = {3, 0, 0};
    engine.Step(0.25);
    ExpectNear(line->GetPosition(line->positionCount() - 1), {3, 0, 0}, "end");
    // Disabling empties this line too, so no stale curve stays on the screen.
    bezier->SetEnabled(false);
    EXPECT_EQ(line->positionCount(), 0);
}

}  // namespace
