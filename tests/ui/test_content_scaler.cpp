/*
 * Checks how a screen size in pixels becomes the size of the UI root, given a design resolution
 * and a match mode. Setting the scale factor applies the current screen at once, while a later
 * resolution change is read back after a Step.
 */
#include "ui/content_scaler.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::ContentScaler;

TEST_F(UITest, RootTakesTheScreenInDesignUnits) {
    struct Case {
        int screenW, screenH;
        ContentScaler::ScreenMatchMode mode;
        float rootW, rootH;
    };
    // The root is the screen divided by the scale. For 540 x 1200, matching height gives 1200 /
    // 1920 = 0.625 and 540 / 0.625 = 864; matching width gives 540 / 1080 = 0.5 and 1200 / 0.5 =
    // 2400. MatchWidthOrHeight takes the smaller of the two ratios.
    const Case cases[] = {
        {720, 1280, ContentScaler::ScreenMatchMode::MatchWidthOrHeight, 1080, 1920},
        {1080, 2340, ContentScaler::ScreenMatchMode::MatchWidthOrHeight, 1080, 2340},  // taller: width rules
        {1440, 1920, ContentScaler::ScreenMatchMode::MatchWidthOrHeight, 1440, 1920},  // wider: height rules
        {540, 1200, ContentScaler::ScreenMatchMode::MatchHeight, 864, 1920},
        {540, 1200, ContentScaler::ScreenMatchMode::MatchWidth, 1080, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        // The resolution is set before the scale factor, so no Step is needed here.
        engine::Screen::SetResolution(c.screenW, c.screenH);
        ContentScaler::SetContentScaleFactor(1080, 1920, c.mode);
        EXPECT_FLOAT_EQ(ui::UIRoot::Instance().width(), c.rootW);
        EXPECT_FLOAT_EQ(ui::UIRoot::Instance().height(), c.rootH);
    }
}

TEST_F(UITest, StageFollowsScreenChanges) {
    engine::Screen::SetResolution(720, 1280);
    ContentScaler::SetContentScaleFactor(1080, 1920);
    EXPECT_FLOAT_EQ(ContentScaler::scaleFactor(), 720.0f / 1080);
    engine::Screen::SetResolution(1080, 1920);
    Step(0.1);
    EXPECT_FLOAT_EQ(ContentScaler::scaleFactor(), 1);
    EXPECT_FLOAT_EQ(ui::UIRoot::Instance().width(), 1080);

    ContentScaler::SetContentScaleFactor(0, 0);  // no design resolution: UI units are pixels
    engine::Screen::SetResolution(800, 600);
    Step(0.1);
    EXPECT_FLOAT_EQ(ui::UIRoot::Instance().width(), 800);
    EXPECT_FLOAT_EQ(ui::UIRoot::Instance().height(), 600);
}

}  // namespace
}  // namespace ui_test
