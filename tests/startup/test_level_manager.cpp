/*
 * Drives LevelManager's scene switches on an engine stepped by hand and checks their callbacks,
 * loading screen, progress numbers and periodic memory clearing. A switch only begins inside
 * LoadLevel: the scene load starts at the end of the frame, so the tests step frames before
 * looking at the outcome. Results are read from the manager's fields, from Lua globals that
 * callbacks count in, and from the captured log. Much of the state is process-wide, so the fixture
 * sets it up in a fixed order and clears it after each test.
 */
#include "startup/level_manager.h"
#include "startup/lua_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/assets_fixture.h"
#include "engine/asset_bundle.h"
#include "engine/bundle_writer.h"
#include "engine/scene_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "lua/class_binder.h"
#include "luahost/lua_manager.h"
#include "resources/ui_asset_source.h"
#include "resources/ui_package_manager.h"
#include "support/log_capture.h"
#include "ui/graph.h"
#include "ui/loader.h"
#include "ui/package.h"
#include "ui/text_field.h"
#include "ui/ui_root.h"
#include "ui/ui_stage.h"

namespace {

using host::AppFacade;
using host::LevelManager;

// The package's path without a suffix; its description is requested under this path with "_fui"
// added.
const std::string kLoadingPath = "Assets/ResSource/FGUI/Loading/Loading";

// The child names are the ones the tests look up on the screen. The bar's maximum is 100, so its
// values read as percentages.
const char* kLoadingJson = R"({
  "name": "加载界面", "id": "loading",
  "components": [
    {"name": "地图加载界面", "size": [720, 1280],
     "children": [
       {"type": "loader", "name": "Image_Bg", "size": [720, 1280]},
       {"type": "progressBar", "name": "pb", "size": [600, 20], "max": 100},
       {"type": "text", "name": "Text_Loading"}
     ]}
  ]
})";

// The asset system and the UI toolkit on an engine with a manual clock; the five scenes of the scene
// table in the application's scene list; the loading-screen package served from memory; a Lua manager
// with the switcher bound, all on a "GameManager" object that survives scene loads.
class LevelManagerTest : public ::testing::Test {
  protected:
    LevelManagerTest() {
        std::vector<std::string> scenes;
        // The order matches the indexes passed to LoadLevel: 0 is ScMain, 1 ScMainUI, 2 ScBattle,
        // 3 ScLogin and 4 ScDungeon. Index 5 is the first one outside the table.
        for (const char* name : {"ScMain", "ScMainUI", "ScBattle", "ScLogin", "ScDungeon"})
            scenes.push_back(app.dir.Write(std::string("app/scenes/") + name + ".scene",
                                           std::string(R"({"nodes": [{"name": ")") + name + R"(Root"}]})"));
        engine::SceneManager::SetBuildScenes(scenes);
        // Only the package description is served; other requests get an error. A test that does
        // not add the package therefore runs without a loading screen.
        host::SetUiAssetSource([](const std::string& path) -> ui::LoadedAsset {
            if (path == kLoadingPath + "_fui") return {kLoadingJson, ""};
            return {"", "not found"};
        });
        engine::Node* uiNode = app.engine.CreateNode("UI");
        uiNode->AddComponent<ui::UIStage>();
        // The stage has to outlive the scene switches too, or the UI would go away with the first
        // scene replaced.
        app.engine.DontDestroyOnLoad(uiNode);
        AppFacade::Reset();
        gameManager = app.engine.CreateNode("GameManager");
        app.engine.DontDestroyOnLoad(gameManager);
        // Set before the Lua manager is added, so that its state knows the switcher's type when
        // the pointer is handed over below.
        host::LuaManager::SetBindingRegistrar(host::RegisterStartupBindings);
        lua = AppFacade::Instance().AddManager<host::LuaManager>(host::ManagerName::Lua);
        levels = AppFacade::Instance().AddManager<LevelManager>(host::ManagerName::Level);
        // A C++ pointer cannot be written into script text, so a small function receives it and
        // stores it in the global `levels`, which the test scripts use.
        lua->DoString("function setLevels(l) levels = l end");
        lua->CallFunction("setLevels", levels);
        app.engine.Step(1.0 / 30);  // the root takes the screen's size
    }
    // The object carrying the managers goes first, then the process-wide state: facade, registrar,
    // UI root, packages, asset source and scene list. The time scale is restored because a test
    // changes it. The engine itself is a member and is destroyed only after this body.
    ~LevelManagerTest() override {
        app.engine.DestroyImmediate(gameManager);
        AppFacade::Reset();
        host::LuaManager::SetBindingRegistrar({});
        ui::UIRoot::Instance().RemoveChildren();
        ui::Package::RemoveAllPackages();
        host::ExUIPackage::ClearAllData();
        host::SetUiAssetSource(nullptr);
        engine::SceneManager::Reset();
        engine::Time::SetTimeScale(1);
    }

    // Called only by tests that want a loading screen. A failed assertion in a helper leaves the
    // helper alone; the calling test goes on.
    void AddLoadingPackage() { ASSERT_TRUE(host::ExUIPackage::AddPackage(kLoadingPath)); }
    // A Lua function that counts its calls in the global `name`.
    lua::Function Counter(const std::string& name) {
        // Counter("loaded") sets `loaded` to 0 and defines count_loaded, which adds 1 on each
        // call. Asking for the same name again starts the count over.
        lua->DoString(name + " = 0; function count_" + name + "() " + name + " = " + name + " + 1 end");
        return lua->GetLuaFunction("count_" + name);
    }
    // The text is placed after "return", so any Lua expression works, such as "levels.toPercent",
    // not just a global's name.
    lua::Value Global(const std::string& name) {
        lua->DoString("function __get() return " + name + " end");
        return lua->CallFunction("__get")->front();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) app.engine.Step(1.0 / 30);
    }
    // Looks only at the root's direct children and compares addresses, without touching the
    // object.
    bool OnRoot(const ui::UIObject* object) const {
        for (const auto& child : ui::UIRoot::Instance().children())
            if (child.get() == object) return true;
        return false;
    }

    testing_support::LogCapture log;
    assets_test::AssetsApp app;
    engine::Node* gameManager = nullptr;
    // Both pointers are borrowed from the facade, so `lua` must not be used once a test has
    // removed the Lua manager.
    host::LuaManager* lua = nullptr;
    LevelManager* levels = nullptr;
};

TEST_F(LevelManagerTest, EverySixthSwitchClearsTheLuaMemory) {
    // With the collector stopped, only a full collection frees the weakly held table.
    lua->DoString(R"(
        weak = setmetatable({}, {__mode = "v"})
        function arm() collectgarbage("stop"); weak[1] = {} end
        function collected() return weak[1] == nil end
    )");
    std::vector<bool> cleared;
    for (int i = 0; i < 12; ++i) {
        // Each round stores a new table that nothing else refers to, since the previous one may
        // have been collected.
        lua->CallFunction("arm");
        // No frame is stepped in this loop, so the clearing must take place within LoadLevel
        // itself.
        levels->LoadLevel(3, {}, false);
        cleared.push_back(lua->CallFunction("collected")->front().truthy());
        if (i == 5) {
            // The counter starts over at the sixth switch, which is why the next clearing comes at
            // the twelfth.
            EXPECT_EQ(levels->_switchCount, 0);
        }
    }
    const std::vector<bool> expected = {false, false, false, false, false, true,
                                        false, false, false, false, false, true};
    EXPECT_EQ(cleared, expected);
    lua->DoString("collectgarbage('restart')");
}

TEST_F(LevelManagerTest, EverySixthSwitchAlsoReleasesTheEnginesUnusedAssets) {
    engine::BundleWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Add("Assets/Data/Note.txt", engine::AssetType::Text, "note", error)) << error;
    const std::string path = app.dir.str() + "/note.bundle";
    ASSERT_TRUE(writer.WriteFile(path, error)) << error;
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    // Before each switch an object is loaded and dropped; afterwards the probe releases what is left of it.
    std::vector<size_t> leftAfterSwitch;
    for (int i = 0; i < 6; ++i) {
        // The result is dropped at once: the asset stays loaded but has no user, which is what an
        // unused-asset release looks for.
        bundle->LoadAsset<engine::TextAsset>("Assets/Data/Note.txt");
        levels->LoadLevel(3, {}, false);
        // The probe returns how many assets it released. 1 means the switch left the asset alone;
        // 0 on the sixth round means the switch had already released it.
        leftAfterSwitch.push_back(engine::AssetBundle::UnloadUnusedAssets());
    }
    EXPECT_EQ(leftAfterSwitch, (std::vector<size_t>{1, 1, 1, 1, 1, 0}));
    bundle->Unload(true);
}

TEST_F(LevelManagerTest, SwitchWithoutLoadingScreenLoadsTheSceneAndCallsBackOnce) {
    // A slowed clock, so that the reset to 1 inside LoadLevel can be seen.
    engine::Time::SetTimeScale(0.25);
    levels->LoadLevel(2, Counter("loaded"), false);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(Global("loaded"), lua::Value(0));  // the load starts at the end of the frame
    EXPECT_FALSE(levels->m_bInLoadingScene);
    // The first frame only starts the load: the flag and the map index are set, while the callback
    // needs the further frames below.
    Frames(1);
    EXPECT_TRUE(levels->m_bInLoadingScene);
    EXPECT_EQ(levels->currentMapID, 2);
    Frames(10);
    EXPECT_EQ(Global("loaded"), lua::Value(1));
    EXPECT_EQ(levels->GetSceneName(), "ScBattle");
    EXPECT_TRUE(log.Has("SuccessToLoad:Assets/Scenes/ScBattle.scene"));
    EXPECT_EQ(levels->loadingUI, nullptr);
    EXPECT_TRUE(ui::UIRoot::Instance().children().empty());
    // The callback is released after its call, so a second notification finds nothing to run.
    EXPECT_FALSE(levels->_loadSuccessCall);

    levels->SceneLoadSuccessNotify();  // released: not called again
    EXPECT_EQ(Global("loaded"), lua::Value(1));

    // AddLevel loads on top of the current scene: two scenes are loaded afterwards, and the
    // manager still names ScBattle as its scene.
    levels->AddLevel(4);
    Frames(10);
    ASSERT_EQ(engine::SceneManager::loadedScenes().size(), 2u);
    EXPECT_EQ(engine::SceneManager::loadedScenes().back().name, "ScDungeon");
    EXPECT_EQ(levels->GetSceneName(), "ScBattle");
}

TEST_F(LevelManagerTest, SuccessCallbackCases) {
    // A second switch while the first loads: only the second callback, once, on the first completion.
    levels->LoadLevel(1, Counter("first"), false);
    levels->LoadLevel(3, Counter("second"), false);
    Frames(12);
    EXPECT_EQ(Global("first"), lua::Value(0));
    EXPECT_EQ(Global("second"), lua::Value(1));

    // A callback that raises is released all the same.
    lua->DoString("raised = 0; function raising() raised = raised + 1; error('boom') end");
    // The script's error ends up in the log and does not stop the switch.
    levels->LoadLevel(0, lua->GetLuaFunction("raising"), false);
    Frames(12);
    EXPECT_EQ(Global("raised"), lua::Value(1));
    EXPECT_TRUE(log.Has("boom"));
    EXPECT_FALSE(levels->_loadSuccessCall);

    // A callback that starts the next switch keeps that switch's callback.
    lua->DoString(
        "chained = 0; function chain() levels:LoadLevel(1, function() chained = chained + 1 end, false) end");
    // The callback runs while its own switch is finishing and stores a new one. Releasing the
    // finished callback must not wipe out the callback just stored, or `chained` would stay 0.
    levels->LoadLevel(2, lua->GetLuaFunction("chain"), false);
    // Twice the usual 12 frames, because two loads run one after the other.
    Frames(24);
    EXPECT_EQ(Global("chained"), lua::Value(1));
    EXPECT_EQ(levels->GetSceneName(), "ScMainUI");

    // An index outside the scene table loads nothing; the callback still comes.
    levels->LoadLevel(5, Counter("transition"), false);
    Frames(2);
    EXPECT_TRUE(log.Has("LevelManager: no scene for index 5"));
    EXPECT_EQ(Global("transition"), lua::Value(1));
    // The index is recorded even though no scene belongs to it.
    EXPECT_EQ(levels->currentMapID, 5);
}

TEST_F(LevelManagerTest, LoadingScreenCoversTheRootAboveAllAndIsReusedWithItsBarAtZero) {
    AddLoadingPackage();
    levels->LoadLevel(1, {}, true);
    ui::UIComponent* screen = levels->loadingUI.get();
    ASSERT_NE(screen, nullptr);
    const ui::UIRoot& root = ui::UIRoot::Instance();
    ASSERT_GT(root.width(), 0);
    EXPECT_TRUE(OnRoot(screen));
    // The screen takes the root's size, whatever size the package gives it.
    EXPECT_EQ(screen->RectInRoot(), (engine::Rect{0, 0, root.width(), root.height()}));
    EXPECT_EQ(screen->sortingOrder(), 9999);
    EXPECT_EQ(screen->GetChild<ui::TextField>("Text_Loading")->text(), "加载中...");
    EXPECT_EQ(screen->GetChild<ui::Loader>("Image_Bg")->url(), "LocalRes/Loading.png");
    ASSERT_TRUE(levels->pb);
    EXPECT_EQ(levels->pb.Get(), screen->GetChild<ui::ProgressBar>("pb"));

    auto window = std::make_shared<ui::Graph>();
    // 100 is below the screen's 9999, so the root puts the window before the screen although it
    // was added later.
    window->SetSortingOrder(100);
    ui::UIRoot::Instance().AddChild(window);  // added later, still below
    EXPECT_EQ(root.children().back().get(), screen);

    Frames(12);
    // The bar and the progress fields are moved away from their starting values first; otherwise
    // the checks after the second switch would prove nothing.
    levels->pb->SetValue(60);
    levels->SetToProgress(90, 1, 3);
    levels->LoadLevel(2, {}, true);
    // Same pointer as before: the existing screen is reused, not built again.
    EXPECT_EQ(levels->preLoadLoadingUiObj(), screen);
    EXPECT_EQ(levels->pb->value(), 0);
    EXPECT_EQ(levels->toPercent, 0);
    EXPECT_EQ(levels->m_tempo, 1);
    EXPECT_EQ(levels->m_step, 0);
    // Lets the pending load finish before the fixture is taken down.
    Frames(12);
}

// The tempo is the distance from the bar to the target divided by the time in milliseconds: from
// 80 to 40 in 2 seconds gives -40 / 2000 = -0.02. A time of zero counts as one millisecond, so no
// division by zero occurs, and 30 to 75 gives 45.
TEST_F(LevelManagerTest, ProgressTargetsGiveTheTempoFromTheBar) {
    AddLoadingPackage();
    levels->LoadLevel(1, {}, true);
    struct Case {
        double bar;  // < 0: no bar held
        float percent, needTime;
        float tempo;
    } cases[] = {
        {30, 75, 0.01f, 4.5f},  // 45 percent in 10 ms
        {80, 40, 2, -0.02f},    // backwards
        {-1, 75, 0.01f, 7.5f},  // from 0 without a bar
        {30, 75, 0, 45},        // no time: the whole distance in one millisecond
        {75, 75, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.bar >= 0) {
            // Switching again makes the manager hold the bar once more after the case that dropped
            // it, and sets it to zero before the case's own value is applied.
            levels->LoadLevel(1, {}, true);
            levels->pb->SetValue(c.bar);
        } else {
            levels->pb.Reset();
        }
        // Set to true beforehand so that the clearing by SetToProgress is visible.
        levels->m_eventStatus = true;
        levels->SetToProgress(c.percent, c.needTime, 2);
        EXPECT_FLOAT_EQ(levels->m_tempo, c.tempo) << c.bar << " " << c.percent << " " << c.needTime;
        EXPECT_EQ(levels->toPercent, c.percent);
        EXPECT_EQ(levels->m_step, 2);
        EXPECT_FALSE(levels->m_eventStatus);
    }
    // What the scripts read to animate the bar.
    lua->DoString("levels:SetToProgress(50, 0.5, 1)");
    EXPECT_EQ(Global("levels.toPercent"), lua::Value(50));
    // (50 - 75) / 500 = -0.05. The expected value is a float literal because the field is a float;
    // the double -0.05 would not compare equal.
    EXPECT_EQ(Global("levels.m_tempo"), lua::Value(-0.05f));  // from the bar at 75
    Frames(12);
}

// UnDoLoading does not remove the screen itself. It calls the script's
// SceneManager:EndLoadingHandler, and that calls back UnDoLoadingHandler, which drops the bar and
// the screen. Until then the screen stays up, even after the scene has loaded and the success
// callback has run.
TEST_F(LevelManagerTest, EndingLoadingIsAHandShakeWithTheScriptsSceneModule) {
    AddLoadingPackage();
    lua->DoString(R"(
        ended = 0
        SceneManager = {}
        function SceneManager:EndLoadingHandler() ended = ended + 1; levels:UnDoLoadingHandler() end
        loaded = 0
        levels:LoadLevel(2, function() loaded = loaded + 1 end, true)
    )");
    Frames(12);
    EXPECT_EQ(Global("loaded"), lua::Value(1));
    ui::UIComponent* screen = levels->loadingUI.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(OnRoot(screen));  // shown until the scripts end it

    // Cleared so that the error count below covers only the ending of the loading screen.
    log.Clear();
    levels->UnDoLoading();
    EXPECT_EQ(Global("ended"), lua::Value(1));
    EXPECT_FALSE(levels->pb);
    EXPECT_EQ(levels->loadingUI, nullptr);
    EXPECT_TRUE(ui::UIRoot::Instance().children().empty());
    levels->RemoveLoadUi();  // none left: nothing happens
    EXPECT_EQ(log.Errors(), 0);

    levels->LoadLevel(1, {}, true);  // a new screen for the next switch
    EXPECT_NE(levels->loadingUI, nullptr);
    // The screen can be removed directly, without the scripts, even while the switch is still
    // under way.
    levels->RemoveLoadUi();
    EXPECT_FALSE(levels->pb);  // the bar went with its screen
    Frames(12);
}

TEST_F(LevelManagerTest, WithoutThePackageOrTheLuaManagerTheSwitchStillCompletes) {
    EXPECT_EQ(levels->preLoadLoadingUiObj(), nullptr);
    levels->LoadLevel(3, Counter("loaded"), true);
    EXPECT_FALSE(levels->pb);
    Frames(12);
    EXPECT_EQ(Global("loaded"), lua::Value(1));
    EXPECT_EQ(levels->GetSceneName(), "ScLogin");

    log.Clear();
    AppFacade::Instance().RemoveManager(host::ManagerName::Lua);
    // A frame passes after the removal, before the switcher is used without its Lua manager.
    app.engine.Step(1.0 / 30);
    levels->UnDoLoading();  // no Lua manager: nothing to call
    // Six switches in a row are sure to include a sixth one, so the memory clearing is also
    // reached with no Lua manager present.
    for (int i = 0; i < 6; ++i) levels->LoadLevel(3, {}, false);
    Frames(12);
    EXPECT_EQ(log.Errors(), 0);
}

}  // namespace
