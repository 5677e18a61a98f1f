/*
 * Builds one small package of prefabs on first use and installs it into a fresh sandbox for each
 * test. SetUp goes from the package to the download address, the facade and the Lua bindings, and
 * only then adds the four managers. Much of this state is shared by the whole process (address,
 * facade, binding registrar, bundle cache), so TearDown first ends the open transfers and then
 * resets it for the next test. Test bodies work on the fixture's engine and Lua state through
 * StepUntil, Run and Eval.
 */
#pragma once
// Battle content (two unit templates, an effect, and one template in a bundle that only the update server
// has) built once per test program, and a fixture with the asset system up on it, the managers on a
// "GameManager" object, a Lua manager with the battle bindings, and the manual clock.
//
// The update server is a loopback socket that accepts and never answers, so a pool of the remote
// template stays loading for as long as a test wants.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../assets/content_fixture.h"
#include "../assets/package_fixture.h"
#include "assets/bundle.h"
#include "assets/download.h"
#include "assets/download_bundle.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "assets/versions.h"
#include "battle/battle_object_manager.h"
#include "battle/lua_bindings.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "luahost/lua_manager.h"
#include "resources/lua_bindings.h"
#include "resources/object_pool_manager.h"
#include "startup/level_manager.h"
#include "startup/lua_bindings.h"
#include "support/log_capture.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"

namespace battle_test {

inline const std::string kHero = "Assets/ResSource/Hero/1001.prefab";
inline const std::string kMage = "Assets/ResSource/Hero/1002.prefab";
inline const std::string kSpark = "Assets/ResSource/Effect/Spark.prefab";
inline const std::string kRemote = "Assets/ResSource/Remote/Slow.prefab";

struct BattleContent {
    BattleContent() {
        const std::map<std::string, std::string> files = {
            {kHero, R"({"name": "Hero1001", "children": [{"name": "Bip"}]})"},
            {kMage, R"({"name": "Hero1002"})"},
            {kSpark, R"({"name": "Spark"})"},
            {kRemote, R"({"name": "Slow"})"},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", "{}"}};
        // The constructor cannot report a failed build, so the message is kept and SetUp asserts
        // that it is empty. A non-empty message therefore fails each test that uses the fixture,
        // not just the first.
        error = assets_test::BuildContent(dir / "content", R"({
          "manifest": "game", "version": 1, "appVersion": "1.0",
          "bundles": [
            {"name": "units", "files": ["Assets/ResSource/Hero/*.prefab", "Assets/ResSource/Effect/*.prefab"],
             "builtin": true},
            {"name": "remote", "files": ["Assets/ResSource/Remote/*.prefab"], "builtin": false}
          ],
          "app": {"productName": "Battle", "firstScene": "Boot/Boot.scene"}
        })",
                                          files, dir / "out");
    }
    testing_support::TempDir dir;
    std::string error;
};

// The function's static is built at the first call and lives until the program exits, so its
// temporary folder outlasts the tests that install from it.
inline const BattleContent& TheContent() {
    static const BattleContent content;
    return content;
}

inline void BindForBattle(lua::State& state) {
    host::RegisterStartupBindings(state);
    ResManager::RegisterResourceBindings(state);
    host::RegisterBattleBindings(state);
}

class BattleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(TheContent().error, "");
        ASSERT_EQ(assets_test::InstallBuiltPackage(TheContent().dir / "out/app", sandbox, engine), "");
        Strata::Versions::DownloadURL = "http://127.0.0.1:" + std::to_string(stalledServer.port()) + "/";
        host::AppFacade::Reset();
        gameManager = engine.CreateNode("GameManager");
        engine.DontDestroyOnLoad(gameManager);
        // The registrar is in place before the Lua manager is added, so the manager can find it
        // whenever it sets up its state.
        host::LuaManager::SetBindingRegistrar(&BindForBattle);
        auto& facade = host::AppFacade::Instance();
        lua = facade.AddManager<host::LuaManager>(host::ManagerName::Lua);
        pools = facade.AddManager<host::ObjectPoolManager>(host::ManagerName::ObjectPool);
        battle = facade.AddManager<host::BattleObjectManager>(host::ManagerName::BattleObjectManager);
        levels = facade.AddManager<host::LevelManager>(host::ManagerName::Level);
    }
    void TearDown() override {
        // The stalled transfers end before the engine goes, so no download worker outlives the test.
        std::vector<std::shared_ptr<Strata::Bundle>> stalled;
        // Cache entries that are not download bundles, or have no transfer, are passed over. The
        // copied pointers keep the cancelled bundles alive for the wait below, even if the cache
        // lets them go.
        for (const auto& [name, bundle] : Strata::Bundle::Cache())
            if (auto download = std::dynamic_pointer_cast<Strata::DownloadBundle>(bundle);
                download && download->download) {
                download->download->Cancel();
                stalled.push_back(bundle);
            }
        // Cancelling only asks for the end; the engine is stepped until each bundle reports done.
        // With nothing stalled the condition is true at once.
        EXPECT_TRUE(StepUntil([&] {
            return std::all_of(stalled.begin(), stalled.end(), [](const auto& b) { return b->isDone(); });
        }));
        stalledServer.DropClient();
        // Bundles being done does not prove that their worker threads have ended, so this polls
        // the live count up to 5000 times, a millisecond or more apart. The bound turns a stuck
        // worker into a failed check instead of a hang.
        for (int i = 0; i < 5000 && Strata::Download::LiveWorkers() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Strata::Download::LiveWorkers(), 0);
        engine.DestroyImmediate(gameManager);
        host::AppFacade::Reset();
        host::LuaManager::SetBindingRegistrar({});
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
        Strata::Versions::Reset();
        engine::Application::Reset();
    }

    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(engine, done); }
    // Valid only once SetUp has added the Lua manager, because it dereferences that manager's
    // state.
    lua::State& L() { return *lua->state(); }
    // Runs Lua source; fails the test on a Lua error.
    void Run(const std::string& source) {
        if (lua->DoString(source)) return;
        std::string errors;
        for (const auto& line : log.lines())
            if (line.type == engine::LogType::Error || line.type == engine::LogType::Exception)
                errors += line.message + "\n";
        // FAIL() returns from Run only. The calling test carries on, so its later checks may fail
        // too as a result of the same Lua error.
        FAIL() << source << "\n" << errors;
    }
    lua::Value Eval(const std::string& expression) {
        return lua_test::Eval(L(), expression).value_or(lua::Value());
    }

    // Members are destroyed in reverse order, so the engine goes before the server, the log and
    // the sandbox it was installed from. The raw pointers below are filled by SetUp and must not
    // be used once TearDown has destroyed the GameManager node.
    testing_support::TempDir sandbox;
    testing_support::LogCapture log;
    testing_support::RawTcpServer stalledServer;
    engine::Engine engine;
    engine::Node* gameManager = nullptr;
    host::LuaManager* lua = nullptr;
    host::ObjectPoolManager* pools = nullptr;
    host::BattleObjectManager* battle = nullptr;
    host::LevelManager* levels = nullptr;
};

}  // namespace battle_test
