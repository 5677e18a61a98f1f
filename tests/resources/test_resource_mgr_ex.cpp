// The resource front-end over real bundles built by the content build: the path rules, loads by name,
// tracked instances, missing resources and the UI asset source, stepped under the manual clock.
#include "resources/resource_mgr_ex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "../assets/content_fixture.h"
#include "../assets/package_fixture.h"
#include "assets/asset.h"
#include "assets/initialize_versions.h"
#include "assets/loadable.h"
#include "assets/lua_bindings.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/lua_bindings.h"
#include "lua/class_binder.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "resources/lua_bindings.h"
#include "resources/ui_asset_source.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/package.h"

namespace {

using ResManager::ResourceMgrEx;
using Strata::Asset;

// Packs a small content tree into real bundles once, installs the built app into a fresh sandbox
// for each fixture test, and loads from it through ResourceMgrEx, from C++ and from Lua. Most
// tests check two things: the object that comes back, and the reference count of its path in the
// asset cache, which shows whether loads and releases are paired. Asynchronous loads advance when
// the engine is stepped, so tests wait with StepUntil. The asset system's state is static, hence
// the clearing in TearDown.
constexpr const char* kRules = R"({
  "manifest": "game", "version": 1, "appVersion": "1.0",
  "bundles": [
    {"name": "prefabs", "files": ["Assets/ResSource/Prefabs/*.prefab"], "builtin": true},
    {"name": "images", "files": ["Assets/ResSource/UI/*.png"], "builtin": true},
    {"name": "sound", "files": ["Assets/ResSource/Sound/*.wav"], "builtin": true},
    {"name": "config", "files": ["Assets/ResSource/Config/*.json"], "builtin": true},
    {"name": "fgui", "files": ["Assets/ResSource/FGUI/**"], "builtin": true},
    {"name": "fx", "files": ["Assets/ResSource/Fx/*.mat"], "builtin": true}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

// The texture is listed as atlas0.png but stored as Update_atlas0.png: files of a package carry
// its name as a prefix. The name outside ASCII checks that UTF-8 survives the build and the load.
constexpr const char* kPackage =
    R"({"name": "游戏更新", "textures": [{"name": "atlas0", "file": "atlas0.png"}],
  "images": [{"name": "bg", "texture": "atlas0"}]})";

std::string Png() {
    engine::Image image;
    image.width = 2;
    image.height = 2;
    // Two by two pixels with four bytes each make 16 bytes, all at their highest value.
    image.pixels.assign(16, 0xff);
    std::string bytes, error;
    EXPECT_TRUE(engine::EncodePng(image, bytes, error)) << error;
    return bytes;
}

// A mono 8 kHz 16-bit PCM file of two samples.
std::string Wav() {
    // WAV numbers are little-endian, so the lowest byte goes first: 8000 is 0x1F40 and is written
    // as 40 1F 00 00.
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The sizes must agree with what follows. 40 counts "WAVE" (4), the fmt chunk (8 + 16) and the
    // data chunk (8 + 4). The byte rate is 8000 samples times 2 bytes, 16000, and 4 data bytes
    // hold the two samples. The zeros are built with a count, because a string literal would end
    // at the first one.
    return "RIFF" + u32(40) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(4) + std::string(4, '\0');
}

// Built once for the suite.
struct Content {
    Content() {
        // The paths under Assets match the patterns in kRules, one bundle per kind. Line.mat names
        // Icon.png from another bundle, so loading it also tests a dependency across bundles.
        const std::map<std::string, std::string> files = {
            {"Assets/ResSource/Prefabs/Hero.prefab", R"({"name": "Hero", "children": [{"name": "Sword"}]})"},
            {"Assets/ResSource/UI/Icon.png", Png()},
            {"Assets/ResSource/Sound/click.wav", Wav()},
            {"Assets/ResSource/Config/TipsConfig.json", R"({"tips": []})"},
            {"Assets/ResSource/Fx/Line.mat",
             R"({"texture": "Assets/ResSource/UI/Icon.png", "color": [0, 1, 0, 1]})"},
            {"Assets/ResSource/FGUI/Update/Update_fui", kPackage},
            {"Assets/ResSource/FGUI/Update/Update_atlas0.png", Png()},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", "{}"}};
        // The result is kept and not asserted here, because gtest's ASSERT macros cannot be used
        // in a constructor; SetUp checks it.
        error = assets_test::BuildContent(dir / "content", kRules, files, dir / "out");
    }
    testing_support::TempDir dir;
    std::string error;
};

// The static is built on first use and shared until the process ends, so the slow content build
// runs once. Tests must treat it as read-only.
const Content& TheContent() {
    static const Content content;
    return content;
}

class ResourceMgrExTest : public ::testing::Test {
  protected:
    // A failed build stops the test here and shows the build's message. The shared output is
    // installed into this test's own sandbox, so that tests do not meet each other's files.
    void SetUp() override {
        ASSERT_EQ(TheContent().error, "");
        ASSERT_EQ(assets_test::InstallBuiltPackage(TheContent().dir / "out/app", sandbox, engine), "");
    }
    // All of this is static and would carry over into the next test. The UI packages and their
    // source go first, then the operations and loadables, then the versions and the application.
    void TearDown() override {
        ui::Package::RemoveAllPackages();
        host::SetUiAssetSource(nullptr);
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
        Strata::Versions::Reset();
        engine::Application::Reset();
    }

    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(engine, done); }
    // A path missing from the cache counts as 0, so a check for 0 holds whether or not a released
    // asset still has an entry.
    static int References(const std::string& path) {
        auto it = Asset::Cache().find(path);
        return it == Asset::Cache().end() ? 0 : it->second->referenceCount();
    }
    int Errors() const {
        int errors = 0;
        // The comparison adds 1 for an error line and 0 for the other kinds, so warnings do not
        // disturb the exact counts in the tests.
        for (const auto& line : log.lines()) errors += line.type == engine::LogType::Error;
        return errors;
    }

    // Members are destroyed in reverse order, so the engine goes before the log and the folder it
    // worked with.
    testing_support::TempDir sandbox;
    testing_support::LogCapture log;
    engine::Engine engine;
};

TEST(ResourceMgrExPaths, NamesMapUnderTheContentRoot) {
    EXPECT_EQ(ResourceMgrEx::ResPath("Prefabs/Hero", ".prefab"), "Assets/ResSource/Prefabs/Hero.prefab");
    EXPECT_EQ(ResourceMgrEx::ResPath("Mat/Glow", ""), "Assets/ResSource/Mat/Glow");
    // Names ending in .mp3, .wav or .flac pass unchanged. The others here gain .ogg, so an ogg
    // clip is named without its extension.
    const std::pair<const char*, const char*> audio[] = {{"bgm/town", "bgm/town.ogg"},
                                                         {"bgm/town.mp3", "bgm/town.mp3"},
                                                         {"ui/click.wav", "ui/click.wav"},
                                                         {"bgm/rain.flac", "bgm/rain.flac"},
                                                         {"bgm/town.ogg", "bgm/town.ogg.ogg"}};
    for (const auto& [name, expected] : audio) EXPECT_EQ(ResourceMgrEx::AudioName(name), expected) << name;
}

TEST(ResourceMgrExFiles, SaveFileMakesTheFolderAndOverwrites) {
    testing_support::TempDir dir;
    const std::string path = dir / "web/cache/pic.png";
    ResourceMgrEx::SaveFile("first, longer", path);
    // The second text is shorter than the first, so leftovers would show if the old file were not
    // cut.
    ResourceMgrEx::SaveFile("second", path);
    EXPECT_EQ(assets_test::ReadFile(path), "second");
    // pic.png is a file and cannot serve as a folder, so making the path fails, and SaveFile
    // reports that by throwing.
    EXPECT_THROW(ResourceMgrEx::SaveFile("x", dir / "web/cache/pic.png/inside"), std::exception);
}

TEST_F(ResourceMgrExTest, InstanceIsFoundOrMadeOnceOnASurvivingNode) {
    ResourceMgrEx& first = ResourceMgrEx::Instance();
    EXPECT_EQ(&first, &ResourceMgrEx::Instance());
    EXPECT_EQ(first.node().name(), "ResourceMgrEx");
    EXPECT_EQ(first.node().sceneHandle(), -1);
}

TEST_F(ResourceMgrExTest, LoadsByNameSynchronously) {
    ResourceMgrEx& mgr = ResourceMgrEx::Instance();
    // The name carries neither root nor extension; the manager adds both. The child is checked to
    // show that the whole tree was built.
    engine::Node* hero = mgr.LoadPrefab("Prefabs/Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_NE(hero->Find("Sword"), nullptr);
    EXPECT_EQ(References("Assets/ResSource/Prefabs/Hero.prefab"), 1);  // kept by the template

    auto texture = mgr.LoadTexture("UI/Icon");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    // The same asset as another kind: none, silently, and its extra reference is given back.
    EXPECT_EQ(mgr.LoadSprite("UI/Icon"), nullptr);
    EXPECT_EQ(References("Assets/ResSource/UI/Icon.png"), 1);

    // Materials are named with their extension, unlike prefabs and textures.
    auto material = mgr.LoadMaterial("Fx/Line.mat");  // from its own bundle, the texture from another
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->color, (engine::Color{0, 1, 0, 1}));
    // The same texture object as loaded above: the material takes it from the cache and does not
    // decode a second copy.
    EXPECT_EQ(material->mainTexture, texture);
    EXPECT_EQ(mgr.LoadMaterial("UI/Icon.png"), nullptr);  // not a material: none, silently

    auto clip = mgr.LoadAudio("Sound/click.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 2);
    EXPECT_EQ(mgr.LoadAudio("Sound/click"), nullptr);  // looks for click.ogg

    auto text = mgr.LoadTextAsset("Assets/ResSource/Config/TipsConfig.json", true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), R"({"tips": []})");
    // The count is already back to 0 while the returned text has just been read: the pointer keeps
    // the text alive, not the asset's reference.
    EXPECT_EQ(References("Assets/ResSource/Config/TipsConfig.json"), 0);
    // Only the asset system's own line for the missing click.ogg.
    EXPECT_EQ(log.Count("FileNotFoundException Assets/ResSource/Sound/click.ogg"), 1);
    // The total also proves that the two loads of a wrong kind above logged no error.
    EXPECT_EQ(Errors(), 1);
}

TEST_F(ResourceMgrExTest, LoadsAndInstantiatesAsynchronously) {
    ResourceMgrEx& mgr = ResourceMgrEx::Instance();
    int loaded = 0;
    auto asset = mgr.LoadAssetAsync("Assets/ResSource/Prefabs/Hero.prefab", [&](Asset&) { ++loaded; });
    ASSERT_NE(asset, nullptr);
    // The callback must not run inside the call; the load ends while frames are stepped.
    EXPECT_EQ(loaded, 0);
    ASSERT_TRUE(StepUntil([&] { return loaded == 1; }));
    EXPECT_NE(asset->Get<engine::NodeTemplate>(), nullptr);

    engine::Node* made = nullptr;
    int calls = 0;
    // The lambda writes to locals of this test through references, so the wait below has to finish
    // before they go out of scope.
    auto operation = mgr.InstantiateAsync("Assets/ResSource/Prefabs/Hero.prefab", [&](engine::Node* go) {
        made = go;
        ++calls;
    });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, operation->result.Get());
    // One reference is held by `asset` from the first load and one by the instantiation. They are
    // given back separately below, which takes the count from 2 to 0.
    EXPECT_EQ(References("Assets/ResSource/Prefabs/Hero.prefab"), 2);

    mgr.Destroy(operation);
    mgr.UnLoadResource(asset);
    EXPECT_EQ(References("Assets/ResSource/Prefabs/Hero.prefab"), 0);
}

TEST_F(ResourceMgrExTest, TrackedInstanceGivesItsTemplateBackOnceOnDestroy) {
    ResourceMgrEx& mgr = ResourceMgrEx::Instance();
    const std::string path = "Assets/ResSource/Prefabs/Hero.prefab";
    // Each instance holds a reference of its own to the template, so two instances of one prefab
    // count as 2.
    engine::Node* a = mgr.Instantiate("Prefabs/Hero");
    engine::Node* b = mgr.Instantiate("Prefabs/Hero");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(References(path), 2);

    // The node outlives Destroy until the next step, so a handle is needed to see it go.
    engine::Handle<engine::Node> handle(a);
    mgr.Destroy(a);
    mgr.Destroy(a);  // same frame: the node is still there, its entry is gone
    // The count drops from 2 to 1 and no further: the repeated Destroy must not use up the
    // reference that belongs to b.
    EXPECT_EQ(References(path), 1);
    engine.Step(1.0 / 30);
    EXPECT_FALSE(handle);
    EXPECT_EQ(mgr.trackedCount(), 1u);

    // A node the manager did not make is destroyed like the others, but it has no entry, so the
    // template's count stays at 1.
    engine::Node* untracked = engine.CreateNode("Plain");
    engine::Handle<engine::Node> plain(untracked);
    mgr.Destroy(untracked);
    engine.Step(1.0 / 30);
    EXPECT_FALSE(plain);
    EXPECT_EQ(References(path), 1);

    mgr.Destroy(b);
    // The reference is given back within Destroy itself, before the node is gone, so no frame is
    // stepped here.
    EXPECT_EQ(References(path), 0);
    EXPECT_EQ(mgr.trackedCount(), 0u);
    // Null is accepted and does nothing.
    mgr.Destroy(nullptr);
}

TEST_F(ResourceMgrExTest, MissingResourceIsLoggedAndGivesNone) {
    ResourceMgrEx& mgr = ResourceMgrEx::Instance();
    EXPECT_EQ(mgr.LoadPrefab("Prefabs/Nobody"), nullptr);
    EXPECT_EQ(log.Count("LoadPrefab Error ! path = Assets/ResSource/Prefabs/Nobody.prefab，资源不存在"), 1);
    // Counted before the Instantiate below, which asks for the same path again and could add lines
    // of its own. A missing prefab gives two: the front-end's and the asset system's.
    EXPECT_EQ(log.Count("FileNotFoundException Assets/ResSource/Prefabs/Nobody.prefab"), 1);
    EXPECT_EQ(mgr.Instantiate("Prefabs/Nobody"), nullptr);
    EXPECT_EQ(mgr.LoadTexture("UI/Nothing"), nullptr);
    EXPECT_EQ(mgr.LoadTextAsset("Assets/ResSource/Config/None.json", true), nullptr);
    // The failed Instantiate must not leave an entry behind, for no node would ever come to remove
    // it.
    EXPECT_EQ(mgr.trackedCount(), 0u);
}

TEST_F(ResourceMgrExTest, UiAssetSourceReadsPackagesThroughTheAssetSystem) {
    // The source is a global hook, which TearDown takes out again.
    ResManager::InstallUiAssetSource();
    ASSERT_TRUE(host::HasUiAssetSource());
    // The last part of the path is a file prefix, not a file: adding _fui gives the package
    // description and _atlas0.png the texture.
    auto package = ui::Package::AddPackage("Assets/ResSource/FGUI/Update/Update", host::LoadUiAsset);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->name(), "游戏更新");
    const ui::PackageItem* bg = package->GetItem("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_NE(bg->texture, nullptr);  // the atlas came back as PNG bytes
    // The source copies out what it needs and returns its references, so a loaded package keeps no
    // asset of the asset system in use.
    EXPECT_EQ(References("Assets/ResSource/FGUI/Update/Update_fui"), 0);
    EXPECT_EQ(References("Assets/ResSource/FGUI/Update/Update_atlas0.png"), 0);

    // The source is not limited to UI files; any asset path gives its bytes. A missing one gives
    // an error in the result.
    EXPECT_EQ(host::LoadUiAsset("Assets/ResSource/Config/TipsConfig.json").bytes, R"({"tips": []})");
    const ui::LoadedAsset missing = host::LoadUiAsset("Assets/ResSource/FGUI/None/None_fui");
    EXPECT_EQ(missing.error, "FileNotFoundException Assets/ResSource/FGUI/None/None_fui");
    EXPECT_EQ(Errors(), 1);  // the asset system's own line for the missing path
}

// An empty component whose sole use is to be handed to SetRoutineOwner. The unnamed namespace lets
// other test sources have a type of the same name.
struct RoutineOwner : engine::Component {};

TEST_F(ResourceMgrExTest, ScriptsUseTheFrontEnd) {
    // The state is local to this test, and the bindings and owner are set before Start, as the
    // fixture has no script support of its own.
    lua::State state;
    Strata::RegisterAssetBindings(state);
    ResManager::RegisterResourceBindings(state);
    engine::RegisterEngineBindings(state);
    lua::Class<engine::Node>(state, "", "Node").Property("name", &engine::Node::name);
    state.SetRoutineOwner(engine.CreateNode("lua")->AddComponent<RoutineOwner>());
    ASSERT_TRUE(state.Start());
    // The hero is destroyed twice within one chunk, so no frame passes between the calls, as in
    // the C++ test. The results stay in globals for the checks below.
    ASSERT_TRUE(state.DoString(R"lua(
        mgr = ResManager.ResourceMgrEx.Instance
        hero = mgr:Instantiate("Prefabs/Hero")
        heroName = hero.name
        mgr:Destroy(hero)
        mgr:Destroy(hero)
        tips = mgr:LoadTextAsset("Assets/ResSource/Config/TipsConfig.json", true)
        icon = mgr:LoadAsset("Assets/ResSource/UI/Icon.png", "texture")
        operation = mgr:InstantiateAsync("Assets/ResSource/Prefabs/Hero.prefab", function(go) made = go end)
    )lua"));
    const std::string prefab = "Assets/ResSource/Prefabs/Hero.prefab";
    EXPECT_EQ(lua_test::Eval(state, "heroName")->string(), "Hero");
    EXPECT_EQ(lua_test::Eval(state, "tips.text")->string(), R"({"tips": []})");
    EXPECT_EQ(lua_test::Eval(state, "tips.name")->string(), "Assets/ResSource/Config/TipsConfig.json");
    EXPECT_EQ(References("Assets/ResSource/UI/Icon.png"), 1);
    // `made` is set by a Lua function called from the engine's steps, so the wait asks the script
    // state again after stepping.
    ASSERT_TRUE(StepUntil([&] { return lua_test::Eval(state, "made ~= nil")->truthy(); }));
    EXPECT_EQ(References(prefab), 1);  // the instantiation's; the tracked one was given back once

    // The operation and the icon are given back in the way that fits them, Destroy for the one and
    // UnLoadResource for the other. UnLoadResource also accepts nil.
    ASSERT_TRUE(state.DoString("mgr:Destroy(operation); mgr:UnLoadResource(icon); mgr:UnLoadResource(nil)"));
    EXPECT_EQ(References(prefab), 0);
    EXPECT_EQ(References("Assets/ResSource/UI/Icon.png"), 0);
    // Neither the repeated Destroy nor the nil counts as an error.
    EXPECT_EQ(Errors(), 0);
    // Disposed explicitly while the asset system is still up, before TearDown clears it.
    state.Dispose();
}

}  // namespace
