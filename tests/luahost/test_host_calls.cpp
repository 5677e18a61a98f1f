// The start-up pieces' calls into Lua (GameManager, Main) and the start-up classes as the scripts see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crash/crash_reporter.h"
#include "luahost/lua_bindings.h"
#include "luahost_fixture.h"
#include "startup/game_manager.h"
#include "startup/level_manager.h"
#include "startup/lua_bindings.h"
#include "startup/main.h"
#include "startup/url_manager.h"

namespace {

using host::AppFacade;

class HostCallsTest : public luahost_test::LuaHostTest {
  protected:
    HostCallsTest() {
        // The registrar is static and is set before the Lua manager is added. The base fixture's
        // destructor replaces it with an empty one, so these bindings do not carry over to other
        // tests.
        host::LuaManager::SetBindingRegistrar([](lua::State& state) {
            host::RegisterLuaHostBindings(state);
            host::RegisterStartupBindings(state);
        });
        lua = AddLuaManager();
        gm = AppFacade::Instance().AddManager<host::GameManager>(host::ManagerName::Game);
    }
    // Runs before the base destructor, so the crash reporter is shut down while the managers still
    // exist.
    ~HostCallsTest() override { crash::CrashReporter::Shutdown(); }

    // Plain pointers that own nothing; the managers go away with the gameManager object in the
    // base destructor.
    host::LuaManager* lua = nullptr;
    host::GameManager* gm = nullptr;
};

TEST_F(HostCallsTest, PauseResumeAndLowMemoryReachTheLuaGlobalsAndTheCallbackField) {
    // Sets up two receivers for a pause, a global function and a callback field, which write to
    // separate strings so that each can be checked alone. install also reads the field back, which
    // must give the very same Lua function, while the quit callback that was never set reads as
    // nil.
    lua->DoString(R"lua(
        pauses, callbackPauses, lowMemory = "", "", 0
        function OnApplicationPause(paused) pauses = pauses .. tostring(paused) .. " " end
        function OnLowMemoryWarning() lowMemory = lowMemory + 1 end
        function install(gm)
          local fn = function(paused) callbackPauses = callbackPauses .. tostring(paused) .. " " end
          gm.onApplicationPauseCallback = fn
          return gm.onApplicationPauseCallback == fn, gm.onApplicationQuitCallback
        end
    )lua");
    EXPECT_EQ(lua->CallFunction("install", gm), (std::vector<lua::Value>{true, lua::Value()}));
    app.engine.SetApplicationPaused(true);
    app.engine.SetApplicationPaused(false);
    EXPECT_EQ(Eval(*lua, "pauses"), lua::Value("true false "));
    EXPECT_EQ(Eval(*lua, "callbackPauses"), lua::Value("true false "));
    // One line for each of the two changes.
    EXPECT_EQ(log.Count("OnApplicationPause"), 2);

    app.engine.RaiseLowMemory();
    EXPECT_EQ(Eval(*lua, "lowMemory"), lua::Value(1));

    lua->DoString("OnApplicationPause, OnLowMemoryWarning = nil, nil");  // missing globals: skipped
    app.engine.SetApplicationPaused(true);
    app.engine.RaiseLowMemory();
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(HostCallsTest, BattleSceneInitOpensTheBattleWindowAndOtherScenesDoNothing) {
    auto* main = gameManager->AddComponent<host::Main>();
    // ShowWnd appends the name instead of storing it, so opening the window twice would be visible
    // in shown.
    lua->DoString("shown = ''; GlobalFunc = { ShowWnd = function(name) shown = shown .. name end }");
    main->onSceneInitFinish(1);
    EXPECT_EQ(Eval(*lua, "shown"), lua::Value(""));
    // 2 is the value scripts see as SceneName.ScBattle.
    main->onSceneInitFinish(2);
    EXPECT_EQ(Eval(*lua, "shown"), lua::Value("WndBattleMain"));
}

TEST_F(HostCallsTest, DestroyingTheGameManagerClosesTheLuaManager) {
    // Destroys the game manager component but not the Lua manager, so lua can still be asked for
    // its state, which is now null.
    app.engine.DestroyImmediate(gm);
    EXPECT_EQ(lua->state(), nullptr);
    EXPECT_TRUE(log.Has("~GameManager was destroyed"));
}

TEST_F(HostCallsTest, ScriptsReadTheConstantsWriteTheThreeFieldsAndReachTheManagers) {
    EXPECT_EQ(
        EvalString(*lua,
                   "AppConst.AppName .. '|' .. AppConst.FileStreamingAssetPath .. '|' .. SceneName.ScBattle"),
        "Code/LuaFramework|Assets/StreamingAssets/|2");
    // The assignments write straight to the static C++ fields, with the number arriving as an
    // integer.
    lua->DoString("AppConst.UserId, AppConst.SocketPort, AppConst.SocketAddress = 'u-1', 9100, '10.0.0.1'");
    EXPECT_EQ(host::AppConst::UserId, "u-1");
    EXPECT_EQ(host::AppConst::SocketPort, 9100);
    EXPECT_EQ(host::AppConst::SocketAddress, "10.0.0.1");
    // The fields are static and outlive the fixture, so they are emptied here to keep the values
    // out of later tests.
    host::AppConst::UserId = host::AppConst::SocketAddress = "";
    host::AppConst::SocketPort = 0;
    // pcall returns false and then the message, and select(2, ...) keeps the message. Lua may put
    // the script position in front of it, so just the end is compared.
    EXPECT_THAT(EvalString(*lua, "select(2, pcall(function() AppConst.AppName = 'x' end))"),
                ::testing::EndsWith("AppConst.AppName is read-only"));
    EXPECT_EQ(Eval(*lua, "AppConst.DebugMode"), lua::Value());  // not exposed

    // The getter gives nil until a manager is registered. The same expression works further down
    // without reloading anything, so the lookup happens at call time.
    EXPECT_EQ(Eval(*lua, "GetUrlManager()"), lua::Value());  // not registered
    auto* url = AppFacade::Instance().AddManager<host::UrlManager>(host::ManagerName::Url);
    AppFacade::Instance().AddManager<host::LevelManager>(host::ManagerName::Level);
    EXPECT_EQ(
        EvalString(*lua, "GetUrlManager():GetSource() .. tostring(GetUrlManager():GetIsShowUpdateView())"),
        url->GetSource() + "false");
    // The script's call must reach the same object that url points to, so the parsed value is then
    // read from C++.
    lua->DoString(R"(GetUrlManager():ParseServerJson('{"updateUrl": "http://u/", "isss": "1"}'))");
    EXPECT_EQ(url->GetUpdateUrl(false), "http://u/");
    EXPECT_EQ(Eval(*lua, "GetUrlManager():isReview()"), lua::Value(false));
    EXPECT_EQ(Eval(*lua, "GetLevelManager() ~= nil"), lua::Value(true));
    EXPECT_EQ(Eval(*lua, "StrataInfo.GetInfo()"), lua::Value(""));
}

}  // namespace
