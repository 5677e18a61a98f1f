// The UI texture manager over real bundles: keys, shared loads, the release pass and its timer, failed
// loads, and local image files (the web picture cache), stepped under the manual clock.
#include "resources/fgui_texture_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "../assets/content_fixture.h"
#include "../assets/package_fixture.h"
#include "assets/initialize_versions.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "resources/lua_bindings.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/lua_bindings.h"

namespace {

using ResManager::FguiTextureManager;
using Strata::Asset;

// Builds a w by h image of one opaque red shade and encodes it in memory: Png(4, 2, 200) appends 8
// pixels of 4 values, 32 in all. The tests give their pictures different sizes, so a width is
// enough to tell which one was loaded. An encoding failure is reported without ending the caller.
std::string Png(int w, int h, uint8_t red) {
    engine::Image image{w, h, {}};
    for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
    std::string bytes, error;
    EXPECT_TRUE(engine::EncodePng(image, bytes, error)) << error;
    return bytes;
}

// Two bundles, so that one can be damaged while the pictures under ui/ still load. The name "lost"
// is also the file name prefix that the damaged-bundle test searches for; change both together.
constexpr const char* kRules = R"({
  "manifest": "game", "version": 1, "appVersion": "1.0",
  "bundles": [
    {"name": "icons", "files": ["Assets/ResSource/ui/*.png"], "builtin": true},
    {"name": "lost", "files": ["Assets/ResSource/lost/*.png"], "builtin": true}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

// A constructor cannot use the ASSERT macros, so the build result is kept in error and SetUp
// checks it.
struct Content {
    Content() {
        const std::map<std::string, std::string> files = {
            {"Assets/ResSource/ui/icon_01.png", Png(4, 2, 200)},
            {"Assets/ResSource/ui/icon_02.png", Png(2, 2, 100)},
            {"Assets/ResSource/lost/gone.png", Png(2, 2, 1)},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", "{}"}};
        error = assets_test::BuildContent(dir / "content", kRules, files, dir / "out");
    }
    testing_support::TempDir dir;
    std::string error;
};

// The static is built on the first call and then shared by the whole process, so whatever a test
// changes in its output directory stays changed for the tests that run later.
const Content& TheContent() {
    static const Content content;
    return content;
}

class FguiTextureManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here returns from SetUp and skips the test body, but TearDown still
        // runs, so TearDown has to cope with a package that was not installed.
        ASSERT_EQ(TheContent().error, "");
        ASSERT_EQ(assets_test::InstallBuiltPackage(TheContent().dir / "out/app", sandbox, engine), "");
    }
    void TearDown() override {
        // The manager is a process-wide instance and would carry its textures into the next test.
        // It is emptied first, while the asset caches its textures refer to are still filled.
        manager.Clear();
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
        Strata::Versions::Reset();
        engine::Application::Reset();
    }

    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(engine, done); }
    void StepSeconds(double seconds) {
        // 0.5 is exact in binary, so the count of steps has no rounding error: 1.5 gives three
        // steps, 10.5 gives 21. Other lengths are rounded up to the next half second.
        for (double t = 0; t < seconds; t += 0.5) engine.Step(0.5);
    }
    // A path that is not in the cache reads as 0, the same as a cached asset without references.
    static int References(const std::string& path) {
        auto it = Asset::Cache().find(path);
        return it == Asset::Cache().end() ? 0 : it->second->referenceCount();
    }
    // The callback writes to locals by reference, so it has to run before GetNTexture returns. The
    // called flag separates a callback that delivered null, a valid answer for a failed load, from
    // one that did not run.
    std::shared_ptr<ui::UITexture> GetSync(const std::string& path) {
        std::shared_ptr<ui::UITexture> out;
        bool called = false;
        manager.GetNTexture(
            path,
            [&](std::shared_ptr<ui::UITexture> t) {
                called = true;
                out = std::move(t);
            },
            false);
        EXPECT_TRUE(called) << path;
        return out;
    }

    testing_support::TempDir sandbox;
    testing_support::LogCapture log;
    engine::Engine engine;
    FguiTextureManager& manager = FguiTextureManager::Instance();
};

TEST(FguiTextureManagerKeys, PathsBecomeFullAssetPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"ui/icon_01", "Assets/ResSource/ui/icon_01.png"},
        {"Assets/ResSource/ui/icon_01.png", "Assets/ResSource/ui/icon_01.png"},
        {"ui/icon_01.png", "Assets/ResSource/ui/icon_01.png"},
        {"Assets/ResSource/ui/icon_01", "Assets/ResSource/ui/icon_01.png"},
    };
    // The root folder and the extension are each added when absent, so the four spellings of one
    // picture meet in a single key.
    for (const auto& [path, key] : cases) EXPECT_EQ(FguiTextureManager::KeyOf(path), key) << path;
}

TEST_F(FguiTextureManagerTest, OnePictureOneTextureSharedByEveryRequest) {
    auto first = GetSync("ui/icon_01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 4);
    EXPECT_EQ(first->height(), 2);
    EXPECT_EQ(GetSync("Assets/ResSource/ui/icon_01.png"), first);
    // Two requests under two spellings still hold one asset reference: it belongs to the texture,
    // not to the request.
    EXPECT_EQ(References("Assets/ResSource/ui/icon_01.png"), 1);
    EXPECT_EQ(first->region(), (engine::Rect{0, 0, 4, 2}));
}

TEST_F(FguiTextureManagerTest, ConcurrentAsynchronousRequestsShareOneLoad) {
    std::vector<std::shared_ptr<ui::UITexture>> got;
    auto collect = [&](std::shared_ptr<ui::UITexture> t) { got.push_back(std::move(t)); };
    manager.GetNTexture("ui/icon_02", collect, true);
    manager.GetNTexture("ui/icon_02", collect, true);
    // Both requests are still open here, yet the asset has one reference: the second request
    // joined the load the first one started.
    EXPECT_TRUE(manager.loading("Assets/ResSource/ui/icon_02.png"));
    EXPECT_EQ(References("Assets/ResSource/ui/icon_02.png"), 1);
    ASSERT_TRUE(StepUntil([&] { return got.size() == 2; }));
    // Checked before the comparison, since two failed loads would also compare equal.
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(References("Assets/ResSource/ui/icon_02.png"), 1);
}

TEST_F(FguiTextureManagerTest, ThePassReleasesUnusedTexturesAndTheCheckStopsWhenNoneRemain) {
    auto used = GetSync("ui/icon_01");
    auto unused = GetSync("ui/icon_02");
    // AddRef is what marks a texture as used. The shared pointers held by this test do not count,
    // which is why the other picture is disposed below although a pointer to it is still alive.
    used->AddRef();
    ASSERT_NE(manager.timer(), nullptr);
    EXPECT_EQ(manager.timer()->node().name(), "FguiTextureMgrTimer");
    EXPECT_TRUE(manager.timer()->checking());

    StepSeconds(9);
    EXPECT_EQ(manager.textures().size(), 2u);
    StepSeconds(1.5);  // the first pass, 10 s after the first load
    EXPECT_EQ(manager.textures().size(), 1u);
    EXPECT_TRUE(unused->disposed());
    EXPECT_EQ(References("Assets/ResSource/ui/icon_02.png"), 0);
    EXPECT_FALSE(used->disposed());
    EXPECT_EQ(References("Assets/ResSource/ui/icon_01.png"), 1);

    used->Release();
    // The clock goes from 10.5 s to 21 s, past the second pass at 20 s.
    StepSeconds(10.5);
    EXPECT_TRUE(manager.textures().empty());
    EXPECT_FALSE(manager.timer()->checking());  // nothing left: the check stopped itself
    EXPECT_EQ(References("Assets/ResSource/ui/icon_01.png"), 0);

    GetSync("ui/icon_01");  // the next load starts it again
    EXPECT_TRUE(manager.timer()->checking());
}

TEST_F(FguiTextureManagerTest, AFailedLoadYieldsNoneAndKeepsNoHandle) {
    EXPECT_EQ(GetSync("ui/missing"), nullptr);
    EXPECT_EQ(log.Count("FileNotFoundException Assets/ResSource/ui/missing.png"), 1);
    // A picture whose bundle is damaged: none, and its reference goes back at once.
    int damaged = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TheContent().dir / "out/app"))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with("lost")) {
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "damaged";
            ++damaged;
        }
    // Without a match nothing would have been damaged, and the checks below would be testing an
    // intact bundle.
    ASSERT_GT(damaged, 0);
    EXPECT_EQ(GetSync("lost/gone"), nullptr);
    EXPECT_EQ(References("Assets/ResSource/lost/gone.png"), 0);
    // The failed load must also leave the loading list, or the picture would go on counting as
    // being loaded.
    EXPECT_FALSE(manager.loading("Assets/ResSource/lost/gone.png"));
    EXPECT_TRUE(manager.textures().empty());
}

TEST_F(FguiTextureManagerTest, LocalFilesAreSharedReleasedAndReadAgainWhenChanged) {
    const std::string path = sandbox / "data/img/banner.png";
    std::filesystem::create_directories(sandbox / "data/img");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the next line reads them.
    std::ofstream(path, std::ios::binary) << Png(3, 3, 10);
    auto first = manager.GetNativeFile(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 3);
    EXPECT_EQ(manager.GetNativeFile(path), first);

    // Written again (a new download): a new texture, not the old one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Png(5, 5, 20);
    // Two writes in quick succession can get the same time stamp on a coarse file system; moving
    // it 2 s ahead makes the change visible.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    auto second = manager.GetNativeFile(path);
    ASSERT_NE(second, nullptr);
    // The test still holds the first texture, so its address cannot have been reused and unequal
    // pointers do mean two objects.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width(), 5);

    // No sprite was ever loaded, and the pass still releases the file's texture once unused.
    ASSERT_NE(manager.timer(), nullptr);
    StepSeconds(10.5);
    EXPECT_TRUE(manager.textures().empty());
    EXPECT_TRUE(second->disposed());

    EXPECT_EQ(manager.GetNativeFile(sandbox / "data/img/none.png"), nullptr);
    std::ofstream(sandbox / "data/img/broken.png") << "not a picture";
    EXPECT_EQ(manager.GetNativeFile(sandbox / "data/img/broken.png"), nullptr);
}

}  // namespace

namespace {

TEST_F(FguiTextureManagerTest, ScriptsGetTexturesAndCountTheirUses) {
    lua::State state;
    ResManager::RegisterResourceBindings(state);
    ui::RegisterUiBindings(state);
    ASSERT_TRUE(state.Start());
    std::ofstream(sandbox / "pic.png", std::ios::binary) << Png(6, 4, 30);
    // The request is synchronous, so the callback has set icon before the next script line uses
    // it. The file texture gets no AddRef and is left unused on purpose for the pass below.
    ASSERT_TRUE(
        state.DoString("mgr = ResManager.FguiTextureManager.Instance\n"
                       "mgr:GetNTexture('ui/icon_01', function(t) icon = t end, false)\n"
                       "icon:AddRef()\n"
                       "file = mgr:GetNativeFile('" +
                       (sandbox / "pic.png") +
                       "')\n"
                       "missing = mgr:GetNativeFile('" +
                       (sandbox / "none.png") + "')"));
    EXPECT_EQ(lua_test::Eval(state, "icon.width")->number(), 4);
    EXPECT_EQ(lua_test::Eval(state, "icon.refCount")->number(), 1);
    EXPECT_EQ(lua_test::Eval(state, "file.width")->number(), 6);
    EXPECT_TRUE(lua_test::Eval(state, "missing == nil")->truthy());
    // Runs the release pass directly, without stepping the clock to the timer's interval.
    EXPECT_TRUE(lua_test::Eval(state, "mgr:RemoveUnusedTexture()")->truthy());
    EXPECT_TRUE(lua_test::Eval(state, "file.width == nil")->truthy());  // released
    EXPECT_NE(lua_test::ErrorOf(state, "file:AddRef()"), "");
    EXPECT_EQ(lua_test::Eval(state, "icon.width")->number(), 4);
}

}  // namespace
