/*
 * Drives pointer positions through the shown windows and checks which button, if any, receives
 * them. WindowWithButton builds each scene and counts clicks; the tests then use PointerInput for
 * a press and release pair, or ButtonAt to ask about a single point. Sorting order, touchability,
 * transforms, clipping and modality each change the answer.
 */
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/graph.h"
#include "ui/hit_test.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace {

class HitTestTest : public ui_test::UITest {
  protected:
    // A shown window at `x`, `y` holding a 100 x 50 button whose clicks are counted.
    std::shared_ptr<ui::Window> WindowWithButton(float x, float y, int& clicks, int order = 0) {
        auto window = std::make_shared<ui::Window>();
        auto pane = std::make_shared<ui::UIComponent>();
        pane->SetSize(300, 300);
        auto button = std::make_shared<ui::Button>();
        button->SetName("btn");
        button->SetPosition(x, y);
        button->SetSize(100, 50);
        auto face = std::make_shared<ui::Graph>();
        face->SetSize(100, 50);
        button->AddChild(face);
        // The handler keeps a reference to the caller's counter, so the counter must outlive any
        // click on this window.
        button->SetClickHandler([&clicks] { ++clicks; });
        pane->AddChild(button);
        window->SetContentPane(pane);
        window->SetSortingOrder(order);
        window->Show();
        return window;
    }
    static ui::Button* ButtonOf(ui::Window& w) { return w.contentPane()->GetChild<ui::Button>("btn"); }
};

TEST_F(HitTestTest, TheTopmostTouchableObjectGetsTheClick) {
    int lower = 0, upper = 0;
    auto a = WindowWithButton(10, 10, lower, 1);
    auto b = WindowWithButton(60, 30, upper, 0);  // shown later but of a lower sorting order
    ui::PointerInput pointer;
    // The first button covers 10..110 x 10..60 and the second 60..160 x 30..80, so this point lies
    // in both.
    pointer.Press({80, 40});  // where both buttons overlap
    EXPECT_EQ(pointer.Release({80, 40}), ButtonOf(*a));
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 0);
    // The first window's 300 x 300 pane also covers this point, yet it does not keep the press
    // from the window below.
    pointer.Press({150, 70});  // only the lower-order window's button
    pointer.Release({150, 70});
    EXPECT_EQ(upper, 1);

    // An untouchable object lets the pointer through; a hidden one is not there.
    ButtonOf(*a)->SetTouchable(false);
    ButtonOf(*a)->children().front()->SetTouchable(false);
    EXPECT_EQ(ui::ButtonAt({80, 40}), ButtonOf(*b));
    ButtonOf(*a)->SetTouchable(true);
    a->SetVisible(false);
    // This point is inside the first button only, so hiding its window leaves nothing to hit.
    EXPECT_EQ(ui::ButtonAt({20, 20}), nullptr);
}

TEST_F(HitTestTest, APressThatSlidesOffClicksNothing) {
    int clicks = 0;
    auto w = WindowWithButton(0, 0, clicks);
    ui::PointerInput pointer;
    // A click needs both the press and the release on the button, so each half is tried alone.
    pointer.Press({50, 25});
    EXPECT_EQ(pointer.Release({250, 250}), nullptr);
    pointer.Press({250, 250});
    EXPECT_EQ(pointer.Release({50, 25}), nullptr);
    EXPECT_EQ(clicks, 0);
}

TEST_F(HitTestTest, GeometryScaleRotationAndClipsCount) {
    int clicks = 0;
    auto w = WindowWithButton(100, 100, clicks);
    ui::Button* button = ButtonOf(*w);
    // The pivot puts the centre at (150, 125). Doubling gives half extents of 100 and 50; a
    // quarter turn at normal size swaps 50 and 25, so (110, 125) falls outside.
    button->SetPivot(0.5f, 0.5f);
    button->SetScale(2, 2);  // 50..250 x 75..175
    EXPECT_EQ(ui::ButtonAt({60, 80}), button);
    button->SetScale(1, 1);
    button->SetRotation(90);  // 125..175 x 75..175
    EXPECT_EQ(ui::ButtonAt({150, 170}), button);
    EXPECT_EQ(ui::ButtonAt({110, 125}), nullptr);
    button->SetRotation(0);
    w->contentPane()->SetSize(120, 120);
    w->contentPane()->SetClipsChildren(true);  // only 100..120 of the button is inside
    EXPECT_EQ(ui::ButtonAt({110, 110}), button);
    EXPECT_EQ(ui::ButtonAt({150, 110}), nullptr);
}

TEST_F(HitTestTest, TheModalLayerKeepsClicksFromWindowsBelow) {
    ui::UIRoot::Instance().SetSize(1080, 1920);
    int below = 0, dialog = 0;
    auto lower = WindowWithButton(0, 0, below);
    auto modal = WindowWithButton(500, 500, dialog);
    modal->SetModal(true);
    // The point is on the lower window's button, which would take it if the window above were not
    // modal.
    EXPECT_EQ(ui::ButtonAt({50, 25}), nullptr);
    EXPECT_EQ(ui::ButtonAt({550, 525}), ButtonOf(*modal));
}

}  // namespace
