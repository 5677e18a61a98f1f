/*
 * Checks how asset paths are shortened and how a Startup component, created from scene-style JSON,
 * sets up the runtime. The component is registered, created by name, attached to a node and then
 * run by one engine step, in that order. Its fields end up in static settings of Versions and
 * Logger, which the test reads back.
 */
#include "assets/startup.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assets/logger.h"
#include "assets/register_components.h"
#include "assets_fixture.h"
#include "engine/component_registry.h"
#include "engine/node.h"
#include "support/log_capture.h"

namespace {

using Strata::LoadMode;
using Strata::Startup;
using Strata::Versions;
using testing_support::LogCapture;

TEST(Startup, ShortNames) {
    const std::vector<std::string> keys = {"Scenes", "Prefabs"};
    struct Case {
        const char* path;
        LoadMode mode;
        const char* shortName;
    };
    // Only the last extension is dropped, so "Hero.v2.prefab" becomes "Hero.v2". "Textures" is not
    // among the keys, so that path gets no short name.
    const Case cases[] = {
        {"Assets/Scenes/Login.scene", LoadMode::LoadByNameWithoutExtension, "Login"},
        {"Assets/Scenes/Login.scene", LoadMode::LoadByName, "Login.scene"},
        {"Assets/Prefabs/UI/Hero.v2.prefab", LoadMode::LoadByNameWithoutExtension, "Hero.v2"},
        {"Assets/Textures/Login.png", LoadMode::LoadByNameWithoutExtension, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Startup::ShortName(c.path, c.mode, keys), c.shortName) << c.path;
}

TEST(Startup, CreatedFromASceneItInitialisesAndRaisesOnFinished) {
    assets_test::AssetsApp app;
    Versions::Reset();
    Strata::RegisterComponents();
    std::string error;
    const auto fields = nlohmann::json::parse(
        R"({"downloadURL": "http://127.0.0.1:9/Bundles/", "loggable": true, "loadMode": "LoadByName", "keys": ["UI"]})");
    auto created = engine::ComponentRegistry::Create("Startup", fields, error);
    ASSERT_NE(created, nullptr) << error;
    // A number where the mode's name belongs makes creation fail with null rather than fall back
    // to a default.
    auto bad =
        engine::ComponentRegistry::Create("Startup", nlohmann::json::parse(R"({"loadMode": 7})"), error);
    EXPECT_EQ(bad, nullptr);

    engine::Node* node = app.engine.CreateNode("Boot");
    // The node takes ownership; the raw pointer is only for adding the callback.
    auto* startup = static_cast<Startup*>(node->Attach(std::move(created), true));
    int finished = 0;
    startup->onFinished.push_back([&] { ++finished; });
    LogCapture log;
    // Switched off after creation, so finding it on later proves that the step applied the
    // component's field.
    Strata::Logger::Loggable = false;
    app.engine.Step(1.0 / 30);

    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Strata::Logger::Loggable);
    EXPECT_EQ(Versions::DownloadURL, "http://127.0.0.1:9/Bundles/");
    EXPECT_EQ(Versions::DownloadDataPath, app.dir / "data/Bundles");
    EXPECT_EQ(Versions::CustomLoadPath("Assets/UI/a.png"), "a.png");
    EXPECT_EQ(node->sceneHandle(), -1);
    EXPECT_TRUE(log.Has("Success to initialize Runtime with:"));
    EXPECT_TRUE(log.Has("API Version: 6.1.8"));
    EXPECT_TRUE(log.Has("DownloadDataPath: " + (app.dir / "data/Bundles")));
    // A further step must not initialise again or call the callback twice.
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(finished, 1);
}

}  // namespace
