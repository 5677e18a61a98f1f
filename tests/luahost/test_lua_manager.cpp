/*
 * Drives the Lua manager through real scripts and reads the effects back as script globals with
 * Eval. The counters in the main script show which entry functions the host called and how often.
 * The tests follow one life cycle: adding the manager builds a state, InitStart runs the main
 * script, ReStart swaps the state and Close drops it together with the script assets. Frames steps
 * the engine, which raises UpdateBeat and lets delayed state changes happen. Checks on the log
 * separate a quiet miss from a real error.
 */
#include "luahost/lua_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/asset.h"
#include "luahost/call_method.h"
#include "luahost/lua_bindings.h"
#include "luahost_fixture.h"

namespace {

using luahost_test::GameScript;

// Counts what the host calls; every global is fresh in a new state.
constexpr const char* kMain = R"lua(
mainCalls, restartCalls, updateAllCalls, updates = 0, 0, 0, 0
local function count() updates = updates + 1 end
function Main() mainCalls = mainCalls + 1; UpdateBeat:Add(count) end
function restart() restartCalls = restartCalls + 1; UpdateBeat:Add(count) end
function UpdateAllToRestart() updateAllCalls = updateAllCalls + 1 end
GlobalFunc = { Add = function(a, b) return a + b, "sum" end }
)lua";

// Puts kMain in place before a test adds its manager. A test that needs other scripts calls
// Scripts again before AddLuaManager, as the JSON test does.
class LuaManagerTest : public luahost_test::LuaHostTest {
  protected:
    LuaManagerTest() { Scripts({GameScript("Main.lua.txt", kMain)}); }
};

// InitStart(false) returns true whether or not it had anything left to do: the second call leaves
// mainCalls at 1. InitStart(true) on a started manager returns false and calls UpdateAllToRestart
// instead, so only updateAllCalls moves.
TEST_F(LuaManagerTest, InitStartRunsMainOnceAndThenOnlyAsksTheScriptsToRestart) {
    host::LuaManager* lua = AddLuaManager();
    EXPECT_FALSE(lua->isStart());
    EXPECT_EQ(Eval(*lua, "Main"), lua::Value());  // built, nothing run

    EXPECT_TRUE(lua->InitStart(false));
    EXPECT_TRUE(log.Has("Lua.DoFile main before cost time: "));
    EXPECT_TRUE(log.Has("Lua.DoFile main after cost time: "));
    EXPECT_TRUE(lua->InitStart(false));
    EXPECT_EQ(Eval(*lua, "mainCalls"), lua::Value(1));
    EXPECT_EQ(Eval(*lua, "updateAllCalls"), lua::Value(0));

    EXPECT_FALSE(lua->InitStart(true));
    EXPECT_EQ(Eval(*lua, "updateAllCalls"), lua::Value(1));
    EXPECT_EQ(Eval(*lua, "mainCalls"), lua::Value(1));

    // Main added one handler, so two frames bring updates from 0 to 2.
    Frames(2);  // the driver raises UpdateBeat
    EXPECT_EQ(Eval(*lua, "updates"), lua::Value(2));
    EXPECT_EQ(log.Errors(), 0);
}

// A restart replaces the whole state, so every global starts again and old function references
// must be refused, not called on the new state.
TEST_F(LuaManagerTest, ReStartRunsTheMainScriptAndRestartButNotMainAndRefusesOldReferences) {
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    lua::Function oldMain = lua->GetLuaFunction("Main");
    ASSERT_TRUE(oldMain.valid());
    // The id is compared because a new state could be allocated at the address of the old one.
    const uint64_t oldId = lua->state()->id();

    lua->ReStart();
    EXPECT_NE(lua->state()->id(), oldId);
    EXPECT_TRUE(lua->isStart());
    // The value is 0 and not nil: the main script ran again and set its counters, but Main itself
    // was not called.
    EXPECT_EQ(Eval(*lua, "mainCalls"), lua::Value(0));
    EXPECT_EQ(Eval(*lua, "restartCalls"), lua::Value(1));
    EXPECT_TRUE(lua->InitStart(false));  // still started: no second Main
    EXPECT_EQ(Eval(*lua, "mainCalls"), lua::Value(0));

    // The old reference turns invalid without being told. Two calls on it give no result and only
    // one log line, so a script object calling each frame cannot flood the log.
    EXPECT_FALSE(oldMain.valid());
    EXPECT_EQ(oldMain.Call(), std::nullopt);
    EXPECT_EQ(oldMain.Call(), std::nullopt);
    EXPECT_EQ(log.Count("Lua reference used after its state was closed or restarted"), 1);

    Frames(1);  // one driver, on the new state
    EXPECT_EQ(Eval(*lua, "updates"), lua::Value(1));
    EXPECT_EQ(FrameDrivers(), 1u);
}

// A call returns all results of the function, so 2 and 3 give the list 5, "sum". A name that leads
// to no function gives nullopt, which differs from a call that returned nothing.
TEST_F(LuaManagerTest, CallsByDottedNameAndByModuleSkipWhatDoesNotExist) {
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    EXPECT_EQ(lua->CallFunction("GlobalFunc.Add", 2, 3), (std::vector<lua::Value>{5, "sum"}));
    EXPECT_EQ(lua->CallFunctionWith("GlobalFunc.Add", {4, 5}), (std::vector<lua::Value>{9, "sum"}));
    EXPECT_EQ(host::CallMethod("GlobalFunc", "Add", 1, 2), (std::vector<lua::Value>{3, "sum"}));
    // These names fail in different ways: an unknown global, an unknown field, a field of an
    // unknown table, a number that cannot be called, and a path that goes on through a function.
    for (const char* missing : {"Nope", "GlobalFunc.Nope", "Nope.Add", "mainCalls", "GlobalFunc.Add.x"}) {
        EXPECT_EQ(lua->CallFunction(missing, 1), std::nullopt) << missing;
        EXPECT_EQ(lua->CallFunctionWith(missing, {1}), std::nullopt) << missing;
        EXPECT_FALSE(lua->GetLuaFunction(missing).valid()) << missing;
    }
    EXPECT_EQ(log.Errors(), 0);

    host::AppFacade::Instance().RemoveManager(host::ManagerName::Lua);
    EXPECT_EQ(host::CallMethod("GlobalFunc", "Add", 1, 2), std::nullopt);  // no Lua manager: no call
}

// A run-time argument list keeps its nil holes and its length, also past the cached call paths' limit.
TEST_F(LuaManagerTest, CallFunctionWithKeepsNilsAndLongLists) {
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    // Count returns the number of arguments it received and whether the second one is nil. For 1,
    // nil, 3, nil that is 4 and true; a list cut at its first or last nil would give a smaller
    // number.
    ASSERT_TRUE(lua->DoString("function Count(...) return select('#', ...), (select(2, ...)) == nil end"));
    EXPECT_EQ(lua->CallFunctionWith("Count", {1, lua::Value(), 3, lua::Value()}),
              (std::vector<lua::Value>{4, true}));
    const std::vector<lua::Value> many(40, lua::Value(7));
    EXPECT_EQ(lua->CallFunctionWith("Count", many), (std::vector<lua::Value>{40, false}));
    lua->DoString("Count = nil");
    EXPECT_EQ(lua->CallFunctionWith("Count", {1}), std::nullopt);  // a reassigned global is seen at once
}

TEST_F(LuaManagerTest, ScriptsCallTheManagerAndItsStateChangesWaitForTheEndOfTheFrame) {
    // The registrar is set before the manager is added, because adding it already builds the Lua
    // state.
    host::LuaManager::SetBindingRegistrar(&host::RegisterLuaHostBindings);
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    // On the script side CallFunction takes its arguments as a table and returns the results as a
    // table, or nil when the function does not exist. That is why probe reads sum[1] and sum[2].
    lua->DoString(R"lua(
        function probe(m)
          local sum = m:CallFunction("GlobalFunc.Add", {1, 2})
          return sum[1], sum[2], m:CallFunction("Nope", {}), m.isStart
        end
        function reboot(m) m:ReStart(); rebooted = true end
    )lua");
    EXPECT_EQ(lua->CallFunction("probe", lua), (std::vector<lua::Value>{3, "sum", lua::Value(), true}));

    const uint64_t before = lua->state()->id();
    // reboot returns nothing, so the result is an empty list inside a filled optional, which still
    // counts as a call that took place.
    EXPECT_TRUE(lua->CallFunction("reboot", lua));
    EXPECT_EQ(lua->state()->id(), before);  // the calling script ran to its end
    EXPECT_EQ(Eval(*lua, "rebooted"), lua::Value(true));
    // One frame is enough for the waiting restart: the id changes and restart has run once in the
    // new state.
    Frames(1);
    EXPECT_NE(lua->state()->id(), before);
    EXPECT_EQ(Eval(*lua, "restartCalls"), lua::Value(1));
    EXPECT_EQ(log.Errors(), 0);
}

// The decoy scripts carry the same names as the libraries, so a require that reached the loader
// first would return a table with a decoy field.
TEST_F(LuaManagerTest, RequireFindsTheJsonLibrariesWithoutAScript) {
    Scripts({GameScript("Main.lua.txt", kMain), GameScript("cjson.lua.txt", "return { decoy = true }"),
             GameScript("cjson.safe.lua.txt", "return { decoy = true }"),
             GameScript("Other.lua.txt", "return 7")});
    // InitStart is left out here, so the main script is not read and the loader's asset list
    // starts empty.
    host::LuaManager* lua = AddLuaManager();
    lua->DoString("json, safe = require 'cjson', require 'cjson.safe'");
    EXPECT_EQ(Eval(*lua, "json.decoy == nil and type(json.encode) == 'function'"), lua::Value(true));
    EXPECT_EQ(Eval(*lua, "safe.decoy == nil and type(safe.decode) == 'function'"), lua::Value(true));
    EXPECT_TRUE(lua->loader()->assets().empty());
    EXPECT_EQ(Eval(*lua, "require 'Other'"), lua::Value(7));  // the loader serves other modules
    EXPECT_EQ(lua->loader()->assets().size(), 1u);
}

TEST_F(LuaManagerTest, CloseGivesTheScriptAssetsBackAndLeavesNothingToCall) {
    host::LuaManager* lua = AddLuaManager();
    ASSERT_TRUE(lua->InitStart(false));
    // This pointer keeps the asset reachable after Close, so that its count can be seen going from
    // 1 to 0.
    const auto main = lua->loader()->assets().front();
    EXPECT_EQ(main->referenceCount(), 1);
    lua->Close();
    EXPECT_EQ(main->referenceCount(), 0);
    EXPECT_EQ(lua->state(), nullptr);
    EXPECT_EQ(lua->CallFunction("Main"), std::nullopt);
    EXPECT_FALSE(lua->DoString("x = 1"));
    EXPECT_FALSE(lua->InitStart(true));  // started before: asks a state that is gone, quietly
    // A frame after Close must pass without a driver that would touch the missing state.
    Frames(1);
    EXPECT_EQ(FrameDrivers(), 0u);
}

// One way for the main script to fail, with the text that the single logged error must contain.
struct BadMain {
    const char* name;
    const char* source;  // nullptr: no main script at all
    const char* error;
};

// Derives from the plain fixture, so kMain is not installed and each case brings its own main
// script or none.
class BadMainScriptTest : public luahost_test::LuaHostTest, public ::testing::WithParamInterface<BadMain> {};

TEST_P(BadMainScriptTest, LogsOneErrorNamingTheScriptAndTheHostKeepsRunningFrames) {
    const BadMain& bad = GetParam();
    std::vector<assets_test::TestObject> scripts = {GameScript("Other.lua.txt", "return 1")};
    if (bad.source) scripts.push_back(GameScript("Main.lua.txt", bad.source));
    Scripts(scripts);
    host::LuaManager* lua = AddLuaManager();
    // The result is true in all three cases, so it says nothing about whether the main script
    // worked; only the log does.
    EXPECT_TRUE(lua->InitStart(false));
    ASSERT_EQ(log.Errors(), 1);
    const auto lines = log.lines();
    const auto error = std::find_if(lines.begin(), lines.end(),
                                    [](const auto& l) { return l.type == engine::LogType::Error; });
    EXPECT_NE(error->message.find(bad.error), std::string::npos) << error->message;

    // The state stays usable after the failure: a handler added now runs in each of the three
    // frames, and the error count stays at 1 because nothing fails again per frame.
    lua->DoString("ticks = 0; UpdateBeat:Add(function() ticks = ticks + 1 end)");
    Frames(3);
    EXPECT_EQ(Eval(*lua, "ticks"), lua::Value(3));
    EXPECT_EQ(log.Errors(), 1);
}

// GoogleTest builds the test names from the name field, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMainScriptTest,
    ::testing::Values(BadMain{"SyntaxError", "function Main( end", "Lua error: Main.lua.txt:1: "},
                      BadMain{"RuntimeErrorInMain", "function Main()\n  error('boom')\nend",
                              "Lua error: Main.lua.txt:2: boom"},
                      BadMain{"MissingMainScript", nullptr, "Lua: cannot find script 'Main.lua.txt'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
