#include "ui/font_manager.h"

#include <gtest/gtest.h>

#include "ui/text_field.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::FontManager;

TEST_F(UITest, FontsResolveByNameAliasAndDefault) {
    FontManager::SetDefaultFont("MSYHBD");
    FontManager::RegisterFont(FontManager::GetFont("MSYHBD"), "H LT 57 c");
    EXPECT_TRUE(FontManager::IsRegistered("H LT 57 c"));
    EXPECT_EQ(FontManager::GetFont("H LT 57 c"), FontManager::GetFont("MSYHBD"));

    ui::TextField text;
    EXPECT_EQ(text.resolvedFont(), "MSYHBD");  // no font of its own: the default
    text.SetFont("H LT 57 c");
    EXPECT_EQ(text.resolvedFont(), "MSYHBD");

    FontManager::Clear();  // a reload starts from an empty registry
    EXPECT_FALSE(FontManager::IsRegistered("H LT 57 c"));
    EXPECT_EQ(text.resolvedFont(), "H LT 57 c");
    EXPECT_EQ(FontManager::defaultFont(), "MSYHBD");
}

}  // namespace
}  // namespace ui_test
