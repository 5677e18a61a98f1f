/*
 * Covers a controller by itself, with its page selection and change callback, and then as part of
 * a component, where the selected page decides which children are visible.
 */
#include "ui/controller.h"

#include <gtest/gtest.h>

#include "ui/ui_component.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UITest, ControllerSelectsPagesAndReportsChanges) {
    ui::Controller c("Ctrl_BtnType", {"one", "two"});
    EXPECT_EQ(c.selectedIndex(), 0);
    EXPECT_EQ(c.selectedPage(), "one");
    std::vector<std::pair<int, int>> changes;  // (previous, selected)
    c.SetChangeCallback(
        [&](ui::Controller& ctrl) { changes.emplace_back(ctrl.previousIndex(), ctrl.selectedIndex()); });
    c.SetSelectedIndex(0);  // no change, no call
    c.SetSelectedIndex(1);
    c.SetSelectedPage("one");
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));

    // Valid indexes here are 0 and 1. An unknown index or page name leaves the selection alone,
    // logs a message and makes no callback, so the list of changes stays at two.
    c.SetSelectedIndex(2);
    c.SetSelectedPage("three");
    EXPECT_EQ(c.selectedIndex(), 0);
    EXPECT_TRUE(log.Has("ui: controller Ctrl_BtnType has no page 2"));
    EXPECT_TRUE(log.Has("ui: controller Ctrl_BtnType has no page \"three\""));
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(UITest, ChildrenShowOnTheirPages) {
    ui::UIComponent window;
    auto* tip = window.AddController("Ctrl_Tip", {"progress", "tip"});
    auto page = std::make_shared<ui::UIObject>();
    // The number is a page index: 1 is "tip". The controller starts on page 0, so this child is
    // hidden as soon as it joins the window.
    page->SetDisplayPages("Ctrl_Tip", {1});
    auto always = std::make_shared<ui::UIObject>();
    window.AddChild(page);
    window.AddChild(always);
    EXPECT_FALSE(page->isVisible());
    tip->SetSelectedIndex(1);
    EXPECT_TRUE(page->isVisible());
    page->SetVisible(false);  // its own flag still counts
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(always->isVisible());
}

}  // namespace
}  // namespace ui_test
