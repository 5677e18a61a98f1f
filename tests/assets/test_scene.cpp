/*
 * Loads scenes and scene objects in an engine that moves only when a test steps it, so the tests
 * can tell what a call changes at once from what needs later frames. Some scenes come from the
 * engine's scene list, one from a bundle. A single load takes over as main scene, and the old one
 * goes later with its additive scenes and objects. The callbacks on Scene, the scene list and the
 * log switch are process-wide, so the fixture sets them before each test and clears the callbacks
 * and the list afterwards.
 */
#include "assets/scene.h"

#include <gtest/gtest.h>

#include "assets/bundle.h"
#include "assets/bundled_scene.h"
#include "assets/logger.h"
#include "assets/scene_object.h"
#include "assets/scene_object_action.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "engine/scene_manager.h"
#include "support/log_capture.h"

namespace {

using assets_test::ActivateBundles;
using assets_test::SceneOf;
using assets_test::Template;
using Strata::LoadableStatus;
using Strata::Scene;
using Strata::SceneObject;
using testing_support::LogCapture;

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Strata::Logger::Loggable = true;
        engine::SceneManager::SetBuildScenes({
            app.dir.Write("app/scenes/ScLogin.scene", R"({"name": "ScLogin", "nodes": [{"name": "Login"}]})"),
            app.dir.Write("app/scenes/ScMain.scene", R"({"name": "ScMain", "nodes": [{"name": "MainUI"}]})"),
            app.dir.Write("app/scenes/ScPopup.scene", R"({"name": "ScPopup", "nodes": [{"name": "Popup"}]})"),
        });
        // ScBattle exists only in a bundle and the three scenes above only in the scene list, so a
        // scene's type name shows which source served it.
        ActivateBundles({{"scenes", {SceneOf("Assets/Scenes/ScBattle.scene", "Battlefield")}},
                         {"prefabs", {Template("Assets/Prefabs/Hero.prefab", "Hero")}}});
        // These callbacks are static and capture the fixture, so TearDown must clear them or a
        // later scene event would write into a destroyed `events`.
        Scene::onSceneLoaded = [this](Scene& s) { events.push_back("loaded " + s.sceneName); };
        Scene::onSceneUnloaded = [this](Scene& s) { events.push_back("unloaded " + s.sceneName); };
    }
    void TearDown() override {
        Scene::onSceneLoaded = nullptr;
        Scene::onSceneUnloaded = nullptr;
        engine::SceneManager::Reset();
    }
    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(app.engine, done); }
    // Waits for the end of the load, not for success: a failed scene is done too, so callers check
    // `status` or `error` themselves.
    std::shared_ptr<Scene> LoadScene(const std::string& path, bool additive = false) {
        auto scene = Scene::LoadAsync(path, {}, additive);
        EXPECT_TRUE(StepUntil([&] { return scene->isDone(); })) << path;
        return scene;
    }

    assets_test::AssetsApp app;
    LogCapture log;
    std::vector<std::string> events;
};

TEST_F(SceneTest, TheNextSingleSceneReleasesThePreviousOneWhichUnloadsOnceTheNewOneIsThere) {
    std::vector<std::string> completions;
    auto login = Scene::LoadAsync("Assets/Scenes/ScLogin.scene",
                                  [&](Scene& s) { completions.push_back(s.sceneName); });
    ASSERT_TRUE(login);
    EXPECT_EQ(login->typeName(), "Scene");  // no manifest has it: the scene list
    // Both are set when LoadAsync returns, before the engine has made a single step.
    EXPECT_EQ(Scene::main(), login);
    EXPECT_EQ(Scene::current(), login);
    ASSERT_TRUE(StepUntil([&] { return login->isDone(); }));
    EXPECT_EQ(login->status, LoadableStatus::SuccessToLoad) << login->error;
    EXPECT_TRUE(app.engine.FindNode("Login"));

    auto main = Scene::LoadAsync("Assets/Scenes/ScMain.scene");
    // The old scene loses its last reference inside the second LoadAsync call, but its unloading
    // is left to later steps.
    EXPECT_EQ(login->referenceCount(), 0);
    EXPECT_EQ(Scene::main(), main);
    app.engine.Step(1.0 / 30);
    EXPECT_NE(login->status, LoadableStatus::Unloaded);  // waits for the new scene
    ASSERT_TRUE(StepUntil([&] { return main->isDone(); }));
    // The unload needs a step of its own after the new scene is done.
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(login->status, LoadableStatus::Unloaded);
    EXPECT_TRUE(app.engine.FindNode("MainUI"));
    EXPECT_FALSE(app.engine.FindNode("Login"));
    // Only the first load passed a completion callback, so one entry also proves that it ran once.
    EXPECT_EQ(completions, std::vector<std::string>{"ScLogin"});
    EXPECT_EQ(events, (std::vector<std::string>{"loaded ScLogin", "loaded ScMain", "unloaded ScLogin"}));
}

TEST_F(SceneTest, AdditiveScenesBelongToTheMainScene) {
    auto main = LoadScene("Assets/Scenes/ScMain.scene");
    // The bare name finds the same scene list entry as a full path would.
    auto popup = LoadScene("ScPopup", true);
    ASSERT_EQ(popup->status, LoadableStatus::SuccessToLoad) << popup->error;
    ASSERT_EQ(main->additives.size(), 1u);
    EXPECT_EQ(main->additives[0], popup);
    EXPECT_TRUE(app.engine.FindNode("Popup"));
    EXPECT_TRUE(app.engine.FindNode("MainUI"));

    auto battle = LoadScene("Assets/Scenes/ScBattle.scene");
    ASSERT_EQ(battle->status, LoadableStatus::SuccessToLoad) << battle->error;
    EXPECT_EQ(battle->typeName(), "BundledScene");
    EXPECT_TRUE(app.engine.FindNode("Battlefield"));
    EXPECT_EQ(Strata::Bundle::Cache().at("scenes")->referenceCount(), 1);
    // The result is not checked here; the status checks that follow fail if the wait ran out.
    StepUntil([&] { return popup->status == LoadableStatus::Unloaded; });
    EXPECT_EQ(main->status, LoadableStatus::Unloaded);
    EXPECT_EQ(popup->status, LoadableStatus::Unloaded);
    EXPECT_FALSE(app.engine.FindNode("Popup"));

    // The next single scene releases the bundled one, which gives its bundle back.
    LoadScene("Assets/Scenes/ScLogin.scene");
    // The bundle leaves the cache some steps after its last user, hence the wait.
    EXPECT_TRUE(StepUntil([] { return Strata::Bundle::Cache().empty(); }));
    EXPECT_EQ(battle->status, LoadableStatus::Unloaded);
}

TEST_F(SceneTest, LoadFailuresAndTheActivationPoint) {
    std::string error;
    // An empty path gives no scene object at all, so the reason can come back only through the out
    // parameter.
    EXPECT_EQ(Scene::LoadAsync("", {}, false, &error), nullptr);
    EXPECT_EQ(error, "Argument error: assetPath");

    // A scene in no manifest and not in the scene list fails instead of reporting success.
    auto missing = LoadScene("Assets/Scenes/ScNowhere.scene");
    EXPECT_NE(missing->error.find("ScNowhere"), std::string::npos);

    // A load that holds activation back counts as loaded at 0.9.
    auto held = Scene::LoadAsync("ScMain");
    // Must be set before the first step, while the operation cannot have activated the scene yet.
    held->operation->allowSceneActivation = false;
    ASSERT_TRUE(StepUntil([&] { return held->isDone(); }));
    EXPECT_EQ(held->status, LoadableStatus::SuccessToLoad);
    // The scene counts as done while its engine operation does not, and its nodes appear only
    // after activation.
    EXPECT_FALSE(held->operation->isDone());
    EXPECT_FALSE(app.engine.FindNode("MainUI"));
    held->operation->allowSceneActivation = true;
    EXPECT_TRUE(StepUntil([&] { return held->operation->isDone(); }));
    EXPECT_TRUE(app.engine.FindNode("MainUI"));
}

TEST_F(SceneTest, SceneObjectsAreBuiltInTheCurrentSceneAndRunTheirActionsOnce) {
    auto main = LoadScene("ScMain");
    engine::Node* holder = app.engine.FindNode("MainUI");
    // With this holder the world origin is local (0, 5, 0): scaled by 2 it is (0, 10, 0), turned
    // by 90 degrees (-10, 0, 0), and moved by 10 it is back at 0. Keeping the local position
    // instead would put the hero at x = 10.
    holder->localPosition = {10, 0, 0};
    holder->localEulerAngles = {0, 0, 90};  // the kept world position must go through turn and scale
    holder->localScale = {2, 2, 2};

    std::vector<std::string> runs;
    auto hero = SceneObject::LoadAsync("Assets/Prefabs/Hero.prefab");
    // The prefab is not loaded yet, so the active flag, the parent and the actions have to be held
    // until the instance exists.
    hero->SetActive(false);
    hero->SetTransformParent(holder, true);
    hero->RunAction([&](SceneObject&) { runs.push_back("first"); }, "show");
    // Reusing the key "show" replaces the first action, so "first" never runs.
    hero->RunAction([&](SceneObject&) { runs.push_back("second"); }, "show");
    // Without a key the action gets a generated one, here "actions_0".
    hero->RunAction([&](SceneObject&) { runs.push_back("generated"); });
    EXPECT_TRUE(hero->actions.contains("actions_0"));
    EXPECT_EQ(main->objects, std::vector<std::shared_ptr<SceneObject>>{hero});

    ASSERT_TRUE(StepUntil([&] { return runs.size() == 2; }));
    EXPECT_EQ(runs, (std::vector<std::string>{"second", "generated"}));
    EXPECT_TRUE(hero->actions.empty());
    ASSERT_TRUE(hero->gameObject);
    EXPECT_EQ(hero->gameObject->parent(), holder);
    EXPECT_FALSE(hero->gameObject->activeSelf());
    EXPECT_NEAR(hero->gameObject->position().x, 0, 1e-4f);  // world position kept
    EXPECT_NEAR(hero->gameObject->position().y, 0, 1e-4f);

    auto broken = SceneObject::LoadAsync("Assets/Prefabs/None.prefab");
    // When the prefab cannot be loaded the action still finishes, with an error and without
    // calling its function; the count of 2 at the end confirms that.
    auto action = broken->RunAction([&](SceneObject&) { runs.push_back("never"); });
    ASSERT_TRUE(StepUntil([&] { return action->isDone(); }));
    EXPECT_EQ(action->error, "view not exists.");
    EXPECT_EQ(broken->error, "asset == null");

    // The next single scene releases the old one and with it its scene objects.
    engine::Handle<engine::Node> instance = hero->gameObject;
    LoadScene("ScLogin");
    ASSERT_TRUE(StepUntil([&] { return hero->status == LoadableStatus::Unloaded; }));
    EXPECT_FALSE(instance);
    EXPECT_TRUE(StepUntil([] { return Strata::Bundle::Cache().empty(); }));
    EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
