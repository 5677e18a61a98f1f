/*
 * Builds the sample Main component inside a window, changes a few properties and compares the text
 * dump of the whole tree line by line. The packages, screen size and scale factor are set before
 * the window is created, since the expected geometry depends on them.
 */
#include "ui/tree_dump.h"

#include <gtest/gtest.h>

#include "sample_packages.h"
#include "ui/text_field.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UITest, DumpShowsWhatIsVisibleWithGeometry) {
    MemoryAssets assets;
    AddSampleAssets(assets);
    ui::Package::AddPackage(kResPath, assets.Function());
    ui::Package::AddPackage(kUpdatePath, assets.Function());
    // 720x1280 is two thirds of 1080x1920 on both axes, so the root measures exactly 1080x1920
    // units.
    engine::Screen::SetResolution(720, 1280);
    ui::ContentScaler::SetContentScaleFactor(1080, 1920);

    auto window = std::make_shared<ui::Window>();
    window->SetContentPane(ui::Package::CreateObject("Update", "Main"));
    // The line break and quotes are there to show that the dump escapes them and keeps one line
    // per object.
    window->contentPane()->GetChildByPath<ui::TextField>("title_Value")->SetText("line 1\n\"2\"");
    window->contentPane()->GetChild("logo")->SetAlpha(0.5f);
    window->contentPane()->GetTransition("ani")->Play();
    window->Show();

    // Two spaces of indent stand for one level. Positions are relative to the root, not the
    // parent: bar starts at its progress bar's corner and repeats 90,1700.
    const std::vector<std::string> expected = {
        R"(Root "Root" (0,0 1080x1920))",
        R"(  Window "" (0,0 1080x1920))",
        R"(    Component "Main" (0,0 1080x1920) Ctrl_Tip=0:progress playing=ani)",
        R"(      Image "Image_Bg" (0,0 1080x1920) src="ui://Res/bg")",
        R"(      ProgressBar "pb" (90,1700 900x30) value=40 min=0 max=100)",
        R"(        Graph "bar" (90,1700 360x30) color=(1,1,1,1))",
        R"(      Text "title_Value" (90,1650 900x40) text="line 1\n\"2\"")",
        R"(      Component "Com_Error" (0,0 0x0))",
        R"(        Text "Txt_Content" (0,0 0x0) text="")",
        R"(      Loader "logo" (0,0 0x0) alpha=0.5 url="ui://Res/logo")",
        R"(      Image "icon" (10,20 4x4) src="ui://Res/logo")",  // an image without a size takes its
                                                                  // picture's
    };
    EXPECT_EQ(ui::DumpTree(ui::UIRoot::Instance()), expected);

    // Hidden objects appear only when asked for, marked.
    auto all = ui::DumpTree(*window->contentPane(), true);
    EXPECT_EQ(all.size(), 11u);  // the pane and its 8 visible objects, Btn_Sure and its title
    // The dump starts at the pane, so its children are indented by two spaces instead of the six
    // they have under the root.
    EXPECT_NE(std::find(all.begin(), all.end(), R"(  Button "Btn_Sure" (440,1000 200x80) hidden title="OK")"),
              all.end());
}

}  // namespace
}  // namespace ui_test
