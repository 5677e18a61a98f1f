/*
 * Tests the process-wide package registry with descriptions and pictures served from memory.
 * AddPackage reads a description through the load function, resolves its textures and images and
 * registers the package under its name and id; CreateObject then builds component trees from it,
 * reaching into other packages where needed. A malformed description refuses the whole package,
 * while a bad picture or a component that includes itself costs just that part. The base fixture
 * empties the registry around each test.
 */
#include "ui/package.h"

#include <gtest/gtest.h>

#include "sample_packages.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/loader.h"
#include "ui/progress_bar.h"
#include "ui/text_field.h"
#include "ui/ui_component.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::Package;

// The load function points at assets, which is destroyed before the base destructor removes the
// packages, so nothing may load through it during that removal.
class PackageTest : public UITest {
  protected:
    PackageTest() { AddSampleAssets(assets); }
    std::shared_ptr<Package> Add(const std::string& path) {
        return Package::AddPackage(path, assets.Function());
    }
    MemoryAssets assets;
};

TEST_F(PackageTest, AddsOnceAndFindsByNameAndId) {
    auto res = Add(kResPath);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->name(), "Res");
    EXPECT_EQ(res->id(), "res01");
    EXPECT_EQ(assets.loads, 2);  // description and one texture
    EXPECT_EQ(Package::GetByName("Res"), res);
    EXPECT_EQ(Package::GetById("res01"), res);

    EXPECT_EQ(Add(kResPath), res);
    EXPECT_EQ(assets.loads, 2);  // the same asset path is not read again
    // A second path defeats the check by path that answered the call above, so the id in the
    // description has to reveal the duplicate.
    assets.files["Assets/Other/Res_fui"] = kResJson;
    EXPECT_EQ(Add("Assets/Other/Res"), res);  // same id from another path: the one already added
    EXPECT_EQ(Package::packages().size(), 1u);
}

TEST_F(PackageTest, RemovesByNameOrIdAndDisposesTextures) {
    auto res = Add(kResPath);
    auto update = Add(kUpdatePath);
    auto main = Package::CreateObject("Update", "Main");
    auto* bg = main->GetChild<ui::Image>("Image_Bg");
    ASSERT_TRUE(bg->texture());
    // This extra pointer keeps the native texture object alive, so its state can still be read
    // once the package has let go of it.
    std::shared_ptr<engine::Texture> native = bg->texture()->native();

    EXPECT_TRUE(Package::RemovePackage("Update"));
    // The same call takes a name or an id. Res goes by its id here, so removing it by name
    // afterwards finds nothing and returns false.
    EXPECT_TRUE(Package::RemovePackage("res01"));
    EXPECT_FALSE(Package::RemovePackage("Res"));
    EXPECT_FALSE(Package::GetByName("Res"));
    // Removal disposes textures even while an image shows them; the image still has its UITexture,
    // now in the disposed state.
    EXPECT_TRUE(bg->texture()->disposed());
    EXPECT_FALSE(native->isLoaded());
    EXPECT_FALSE(Package::CreateObject("Update", "Main"));
}

TEST_F(PackageTest, ReachesItemsOfDependencies) {
    auto update = Add(kUpdatePath);
    // The dependency is known from Update's own description, although Res has not been added yet.
    ASSERT_EQ(update->dependencies().size(), 1u);
    EXPECT_EQ(update->dependencies()[0].id, "res01");
    EXPECT_EQ(update->dependencies()[0].name, "Res");

    // Without its dependency the picture is missing, and the log says which one.
    auto withoutRes = Package::CreateObject("Update", "Main");
    EXPECT_FALSE(withoutRes->GetChild<ui::Image>("Image_Bg")->texture());
    EXPECT_TRUE(log.Has("no image ui://Res/bg"));

    // Packages may be added in either order, because the picture is looked up when the object is
    // created: a Main built from now on finds it.
    Add(kResPath);
    auto main = Package::CreateObject("Update", "Main");
    auto* bg = main->GetChild<ui::Image>("Image_Bg");
    ASSERT_TRUE(bg->texture());
    EXPECT_EQ(bg->texture()->region(), (engine::Rect{0, 0, 2, 2}));
    EXPECT_EQ(bg->source(), "ui://Res/bg");
    // A URL may name its package by id as well as by name: res01 stands here where the image's
    // source has Res.
    const ui::PackageItem* logo = Package::GetItemByURL("ui://res01/logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->texture->region(), (engine::Rect{0, 0, 4, 4}));
    // URL just joins its two arguments; no package called Main has been added.
    EXPECT_EQ(Package::URL("Main", "Btn"), "ui://Main/Btn");
}

TEST_F(PackageTest, BuildsComponentsAndFindsChildren) {
    Add(kResPath);
    Add(kUpdatePath);
    auto main = Package::CreateObject("Update", "Main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width(), 1080);
    auto* pb = main->GetChild<ui::ProgressBar>("pb");
    ASSERT_TRUE(pb);
    EXPECT_EQ(pb->value(), 40);
    // The bar is 900 wide at full value, and 40 of 100 leaves 900 * 0.4 = 360.
    EXPECT_FLOAT_EQ(pb->GetChild("bar")->width(), 360);
    EXPECT_EQ(main->GetChild<ui::TextField>("title_Value")->text(), "Checking");
    // Dots separate the child names of a path. A step that cannot be followed gives null instead
    // of an error.
    EXPECT_TRUE(main->GetChildByPath<ui::TextField>("Com_Error.Txt_Content"));
    EXPECT_FALSE(main->GetChildByPath("Com_Error.Missing"));
    EXPECT_FALSE(main->GetChildByPath("title_Value.x"));  // a text field has no children
    EXPECT_FALSE(main->GetChild<ui::TextField>("pb"));    // found, but not a text field

    // A child built from another component keeps its content and takes its own values.
    auto* sure = main->GetChild<ui::Button>("Btn_Sure");
    ASSERT_TRUE(sure);
    EXPECT_EQ(sure->width(), 200);
    EXPECT_EQ(sure->title(), "OK");
    EXPECT_EQ(sure->GetChild<ui::TextField>("title")->text(), "OK");
    // The title OK belongs to the button inside Main alone; a Btn built directly still has the
    // component's own text.
    EXPECT_EQ(Package::CreateObject("Update", "Btn")->GetChild<ui::TextField>("title")->text(), "Button");

    EXPECT_TRUE(main->GetChild<ui::Loader>("logo")->texture());
    EXPECT_FALSE(Package::CreateObject("Update", "Nope"));
    EXPECT_TRUE(log.Has("has no component Nope"));
}

TEST_F(PackageTest, BadDescriptionsAreRefusedWithTheAssetNamed) {
    struct Case {
        const char* json;
        // A fragment to look for, not the whole message.
        const char* error;
    };
    // Errors in well-formed JSON carry the path of the offending value, with array positions
    // counted from 0, so /components/1/name is the second component. The last two cases differ in
    // where they fail: 99999999999 is a valid JSON number but too large for a 32-bit int, so it is
    // reported with its path, while 1e400 overflows a double and is turned down as invalid JSON.
    const Case cases[] = {
        {"{\"name\": ", "Assets/UI/Bad_fui: invalid JSON at byte"},
        {"[]", "Assets/UI/Bad_fui: at /: expected an object"},
        {"{\"id\": \"x\"}", "Assets/UI/Bad_fui: at /name: missing"},
        {R"({"name": "B", "components": [{"name": "C", "children": [{"type": "slider"}]}]})",
         "at /components/0/children/0/type: unknown type \"slider\""},
        {R"({"name": "B", "components": [{"name": "C", "children": [{"type": "text", "position": [1]}]}]})",
         "at /components/0/children/0/position: expected [x, y]"},
        {R"({"name": "B", "textures": [{"name": "t", "file": "../../secret.png"}]})",
         "at /textures/0/file: must be a plain file name"},
        {R"({"name": "B", "images": [{"name": "i", "texture": "none"}]})",
         "at /images/0/texture: no texture"},
        {R"({"name": "B", "components": [{"name": "C"}, {"name": "C"}]})",
         "at /components/1/name: item \"C\" twice"},
        {R"({"name": "B", "components": [{"name": "C", "controllers": [{"name": "c", "pages": ["a"], "selected": 3}]}]})",
         "at /components/0/controllers/0/selected: no page 3"},
        {R"({"name": "B", "components": [{"name": "C", "sortingOrder": 99999999999}]})",
         "at /components/0/sortingOrder: out of range"},
        {R"({"name": "B", "components": [{"name": "C", "alpha": 1e400}]})",
         "Assets/UI/Bad_fui: invalid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Reusing one path works because a refused package is not registered; otherwise the next
        // round would get the earlier package back without reading its file.
        assets.files["Assets/UI/Bad_fui"] = c.json;
        // Old entries would let a later case pass on an earlier case's message.
        log.Clear();
        std::string error;
        EXPECT_FALSE(Package::AddPackage("Assets/UI/Bad", assets.Function(), &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(log.Has(c.error));
    }
    std::string error;
    EXPECT_FALSE(Package::AddPackage("Assets/UI/Missing", assets.Function(), &error));
    // The message is the asset path, which is the package path plus _fui, followed by the load
    // function's own error.
    EXPECT_EQ(error, "Assets/UI/Missing_fui: asset not found");
    EXPECT_TRUE(Package::packages().empty());
}

TEST_F(PackageTest, FaultsInsideAPackageLeaveThatPartEmpty) {
    // This description is well formed, so the package is added. Its faults show up later: the
    // picture's bytes do not decode, and Loop has itself as a child.
    assets.files["Assets/UI/Odd_fui"] = R"({"name": "Odd",
      "textures": [{"name": "t", "file": "t.png"}],
      "images": [{"name": "big", "texture": "t", "rect": [0, 0, 8, 8]}],
      "components": [{"name": "Loop", "children": [{"type": "component", "name": "inner", "src": "Loop"}]}]})";
    assets.files["Assets/UI/Odd_t.png"] = "not a png";
    auto odd = Package::AddPackage("Assets/UI/Odd", assets.Function());
    ASSERT_TRUE(odd);
    EXPECT_TRUE(log.Has("ui: Assets/UI/Odd_t.png:"));
    EXPECT_FALSE(odd->GetItem("big")->texture);

    auto loop = odd->CreateObject("Loop");
    ASSERT_TRUE(loop);
    EXPECT_TRUE(log.Has("inner: component Loop includes itself"));
    // The inner object is still created but stays without children, which ends the recursion at
    // the first level.
    EXPECT_TRUE(loop->GetChild<ui::UIComponent>("inner")->children().empty());

    // Odd could not reach the bounds check, as its texture never decoded. Here the picture is a
    // good 4x4 one, and the 8x8 rect reaches past it on both axes.
    assets.files["Assets/UI/Odd2_fui"] = R"({"name": "Odd2", "textures": [{"name": "t", "file": "t.png"}],
      "images": [{"name": "big", "texture": "t", "rect": [0, 0, 8, 8]}]})";
    assets.files["Assets/UI/Odd2_t.png"] = Png(4, 4);
    auto odd2 = Package::AddPackage("Assets/UI/Odd2", assets.Function());
    EXPECT_TRUE(log.Has("image big lies outside texture t"));
    EXPECT_FALSE(odd2->GetItem("big")->texture);
}

}  // namespace
}  // namespace ui_test
