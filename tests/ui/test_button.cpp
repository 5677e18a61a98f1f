#include "ui/button.h"

#include <gtest/gtest.h>

#include "ui/text_field.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UITest, ButtonHasOneReplaceableClickHandler) {
    auto button = std::make_shared<ui::Button>();
    std::vector<std::string> calls;
    EXPECT_FALSE(button->Click());
    button->SetClickHandler([&] { calls.push_back("first"); });
    button->SetClickHandler([&] { calls.push_back("second"); });
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // A handler may replace itself while it runs; the next press gets the new one.
    button->SetClickHandler([&] {
        calls.push_back("once");
        button->SetClickHandler([&] { calls.push_back("after"); });
    });
    button->Click();
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "once", "after"}));

    // A handler that disposes its button (a window closing itself) returns safely.
    button->SetClickHandler([&] { button->Dispose(); });
    EXPECT_TRUE(button->Click());
    EXPECT_FALSE(button->Click());
}

TEST_F(UITest, ButtonTitleShowsInItsTitleText) {
    auto button = std::make_shared<ui::Button>();
    button->SetTitle("no text child");  // nothing to show it in, kept all the same
    EXPECT_EQ(button->title(), "no text child");
    auto title = std::make_shared<ui::TextField>();
    title->SetName("title");
    button->AddChild(title);
    button->SetTitle("重试");
    EXPECT_EQ(title->text(), "重试");
}

}  // namespace
}  // namespace ui_test
