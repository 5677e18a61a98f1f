/*
 * Checks that Lua sources changed on disk are run again in the live state. The fixture writes
 * sources that count their own runs, the game manager records their file times, and each
 * ReloadLuaFile compares the times, runs what changed and records the new state of the folder. The
 * recorded times and the list of reloaded files are static members, so the tests read them
 * directly. The second test covers the full restart and the call that opens the tool frame.
 */
#include "luahost/lua_reload_helper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "luahost_fixture.h"
#include "startup/game_manager.h"

namespace {

namespace fs = std::filesystem;
using host::LuaReloadHelper;

class LuaReloadHelperTest : public luahost_test::LuaHostTest {
  protected:
    LuaReloadHelperTest() {
        // Set before a test adds its managers, since the game manager takes its snapshot only in
        // this mode.
        host::LuaManager::debugMode = true;  // the project folders are search paths
        Scripts({luahost_test::GameScript("Main.lua.txt",
                                          "function Fun_OpenToolFrame() toolOpened = true end\n"
                                          "function restart() restarted = true end")});
        Source("top.lua");
        Source("sub/inner.lua");
        Source("gone.lua");
    }
    // A source that counts its runs in a global named after it.
    std::string Source(const std::string& relative) {
        // For "sub/inner.lua" the stem is "inner", so the file holds "innerRuns = (innerRuns or 0)
        // + 1". A nil counter therefore means that the file never ran in this state.
        const std::string name = fs::path(relative).stem().string();
        return app.dir.Write("app/Code/LuaFramework/Lua/" + relative,
                             name + "Runs = (" + name + "Runs or 0) + 1");
    }
    void Touch(const std::string& relative) {
        const fs::path path = app.dir / ("app/Code/LuaFramework/Lua/" + relative);
        // The new time is counted from the file's own time and not from the clock, so it differs
        // even when the file was written a moment ago or the file system keeps coarse times.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    }
};

TEST_F(LuaReloadHelperTest, RunsOnlyTheTouchedFileByItsRelativePath) {
    host::LuaManager* lua = AddLuaManager();
    // The game manager takes the first snapshot in debug mode.
    host::AppFacade::Instance().AddManager<host::GameManager>(host::ManagerName::Game);
    // Three entries for the three sources of the fixture, with the subfolder included; the keys
    // are full paths below luaPath.
    EXPECT_EQ(LuaReloadHelper::timeDic.size(), 3u);
    EXPECT_EQ(LuaReloadHelper::timeDic.begin()->first.rfind(LuaReloadHelper::luaPath(), 0), 0u);

    Touch("sub/inner.lua");
    // A file that vanished after the snapshot must neither be listed for reload nor cause an
    // error.
    fs::remove(app.dir / "app/Code/LuaFramework/Lua/gone.lua");
    Source("new.lua");  // counts from the next check on
    LuaReloadHelper::ReloadLuaFile();
    EXPECT_EQ(LuaReloadHelper::reloadList, std::vector<std::string>{"sub/inner.lua"});
    EXPECT_TRUE(log.Has("更新文件：sub/inner.lua"));
    EXPECT_EQ(Eval(*lua, "innerRuns"), lua::Value(1));
    EXPECT_EQ(Eval(*lua, "topRuns"), lua::Value());
    EXPECT_EQ(Eval(*lua, "newRuns"), lua::Value());

    // The check before stored the new time of sub/inner.lua; otherwise the file would run a second
    // time here.
    LuaReloadHelper::ReloadLuaFile();  // nothing changed since
    EXPECT_TRUE(LuaReloadHelper::reloadList.empty());
    EXPECT_EQ(Eval(*lua, "innerRuns"), lua::Value(1));

    Touch("new.lua");
    LuaReloadHelper::ReloadLuaFile();
    EXPECT_EQ(LuaReloadHelper::reloadList, std::vector<std::string>{"new.lua"});
    EXPECT_EQ(Eval(*lua, "newRuns"), lua::Value(1));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(LuaReloadHelperTest, ReloadAllRestartsTheStateAndOpenToolFrameCallsTheScripts) {
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    const uint64_t before = lua->state()->id();
    LuaReloadHelper::ReloadAllFile();
    EXPECT_NE(lua->state()->id(), before);
    EXPECT_EQ(Eval(*lua, "restarted"), lua::Value(true));

    // Works on the new state because the restart ran the main script again, which defines
    // Fun_OpenToolFrame.
    LuaReloadHelper::OpenToolFrame();
    EXPECT_EQ(Eval(*lua, "toolOpened"), lua::Value(true));
    EXPECT_TRUE(log.Has("ToOpenToolInLua"));
}

}  // namespace
