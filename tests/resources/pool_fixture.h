/*
 * PoolContent writes the source files and a build description and runs the build, and TheContent
 * keeps the result for later tests. SetUp checks the build's error text, installs the built app
 * into the test's own sandbox and only then adds the pool manager. Tests advance the engine
 * through StepUntil and read asset counts through References. TearDown clears the state that would
 * otherwise outlive the fixture.
 */
#pragma once
// Content with a few node templates for the pool tests, built once per test program, and a fixture
// that brings the asset system up on it with a manager on a node, stepped under the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "../assets/content_fixture.h"
#include "../assets/package_fixture.h"
#include "assets/asset.h"
#include "assets/initialize_versions.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "resources/object_pool_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pool_test {

inline const std::string kCoin = "Assets/ResSource/Prefabs/Coin.prefab";
inline const std::string kSpark = "Assets/ResSource/Prefabs/Spark.prefab";
inline const std::string kNotATemplate = "Assets/ResSource/Config/Tips.json";
// Two templates with the same file name in different folders.
inline const std::string kModelHero = "Assets/ResSource/Model/Hero01.prefab";
inline const std::string kPortraitHero = "Assets/ResSource/Portrait/Hero01.prefab";

struct PoolContent {
    // A failed build does not throw here: its message stays in error, and SetUp turns it into a
    // test failure.
    PoolContent() {
        const std::map<std::string, std::string> files = {
            {kCoin, R"({"name": "Coin", "layer": 5, "children": [{"name": "Shine", "layer": 5}]})"},
            {kSpark, R"({"name": "Spark"})"},
            {kNotATemplate, R"({"tips": []})"},
            {kModelHero, R"({"name": "HeroModel"})"},
            {kPortraitHero, R"({"name": "HeroPortrait"})"},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", "{}"}};
        error = assets_test::BuildContent(dir / "content", R"({
          "manifest": "game", "version": 1, "appVersion": "1.0",
          "bundles": [
            {"name": "prefabs", "files": ["Assets/ResSource/Prefabs/*.prefab"], "builtin": true},
            {"name": "config", "files": ["Assets/ResSource/Config/*.json"], "builtin": true},
            {"name": "heroes", "files": ["Assets/ResSource/Model/*.prefab", "Assets/ResSource/Portrait/*.prefab"],
             "builtin": true}
          ],
          "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
        })",
                                          files, dir / "out");
    }
    testing_support::TempDir dir;
    std::string error;
};

inline const PoolContent& TheContent() {
    // The static local is built at the first call and lives until the program ends, and its
    // temporary folder with it, so later tests install from the same output.
    static const PoolContent content;
    return content;
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(TheContent().error, "");
        ASSERT_EQ(assets_test::InstallBuiltPackage(TheContent().dir / "out/app", sandbox, engine), "");
        managerNode = engine.CreateNode("GameManager");
        managerNode->localPosition = {7, 0, 0};
        manager = managerNode->AddComponent<host::ObjectPoolManager>();
    }
    // The manager goes first, while the operations, loadables and versions it may rely on are
    // still in place. Those are reached through static calls, not through this fixture, so without
    // the clearing they would carry over into the next test.
    void TearDown() override {
        engine.DestroyImmediate(managerNode);
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
        Strata::Versions::Reset();
        engine::Application::Reset();
    }

    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(engine, done); }
    // Zero means either that the asset is not in the cache or that it is there with no references.
    static int References(const std::string& path) {
        auto it = Strata::Asset::Cache().find(path);
        return it == Strata::Asset::Cache().end() ? 0 : it->second->referenceCount();
    }

    // Members are destroyed in reverse order, so the engine is gone before the log capture and the
    // sandbox folder.
    testing_support::TempDir sandbox;
    testing_support::LogCapture log;
    engine::Engine engine;
    engine::Node* managerNode = nullptr;
    host::ObjectPoolManager* manager = nullptr;
};

}  // namespace pool_test
