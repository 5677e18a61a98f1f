// The pools as the scripts see them: the manager's operations with Lua callbacks, preloading from a Lua
// table with two finish functions, refusals as values, and pools that read nil once destroyed.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "lua/class_binder.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "pool_fixture.h"
#include "resources/lua_bindings.h"

namespace {

// Drives the pool manager from Lua and checks the outcome from C++. The fixture registers the
// bindings, names the routine owner, starts the state and publishes the fixture's manager as the
// global `pools`. A test then runs a chunk through DoString that leaves its results in Lua
// globals, since a chunk's locals would be gone by the time Eval reads them. Asynchronous work is
// moved on by stepping the engine between the chunk and the checks.
struct RoutineOwner : engine::Component {};

class PoolBindingsTest : public pool_test::PoolTest {
  protected:
    // The base comes first because it provides `engine` and `manager`, which the lines below use.
    // The bindings and the routine owner go in before Start.
    void SetUp() override {
        PoolTest::SetUp();
        ResManager::RegisterResourceBindings(state);
        lua::Class<engine::Node>(state, "", "Node")
            .Property("name", &engine::Node::name)
            .Property("activeSelf", &engine::Node::activeSelf);
        state.SetRoutineOwner(engine.CreateNode("lua")->AddComponent<RoutineOwner>());
        ASSERT_TRUE(state.Start());
        // The push leaves one value on the Lua stack and lua_setglobal pops it again, so the stack
        // stays balanced.
        lua::detail::PushPointer(state.L(), manager);
        lua_setglobal(state.L(), "pools");
    }
    // Undoes SetUp in reverse: the script state, whose globals refer to the manager, goes before
    // the base fixture.
    void TearDown() override {
        state.Dispose();
        PoolTest::TearDown();
    }
    // An expression that gives no result becomes a default Value, so a test goes on to compare it
    // and never dereferences an empty optional.
    lua::Value Eval(const std::string& expression) {
        return lua_test::Eval(state, expression).value_or(lua::Value());
    }

    lua::State state;
};

TEST_F(PoolBindingsTest, ScriptsTakeAndReturnObjects) {
    // Two objects exist from the start. GetObject takes one, so inUse is 1; the first Release
    // brings the idle count back to 2, and the refused second one must not make it 3. The
    // callback's entry in `filled` is read without stepping a frame, so it has run by the time the
    // chunk ends.
    ASSERT_TRUE(state.DoString(R"lua(
        filled = {}
        pool = pools:CreatePool("Coin", "Assets/ResSource/Prefabs/Coin.prefab", 10, false, 2, 5,
                                function(p) filled[#filled + 1] = p.poolName end)
        coin = pools:GetObject("Coin")
        active = coin.activeSelf
        inUse = pool:GetPoolAciveSize()
        first = pools:Release("Coin", coin)
        second = pools:Release("Coin", coin)
        idle = {}
        pool:GetOPoolObject(idle, "Coin")
        missing = pools:CreatePool("Ghost", "Assets/ResSource/Prefabs/Ghost.prefab", 10, false, 1, 5)
    )lua"));
    EXPECT_EQ(Eval("filled[1]").string(), "Coin");
    EXPECT_TRUE(Eval("active").truthy());
    EXPECT_EQ(Eval("inUse").integer(), 1);
    EXPECT_TRUE(Eval("first").truthy());
    EXPECT_FALSE(Eval("second").truthy());  // refused as a value
    EXPECT_EQ(Eval("#idle").integer(), 2);
    EXPECT_EQ(Eval("idle[1] == coin").truthy(), true);  // top of the stack first
    EXPECT_TRUE(Eval("missing == nil").truthy());
    EXPECT_EQ(Eval("pools:GetPoolCurSize('Coin')").integer(), 2);

    ASSERT_TRUE(state.DoString("destroyed = pools:DestroyObject('Coin')"));
    EXPECT_TRUE(Eval("destroyed").truthy());
    // The prefab's reference count and the script's view of the pool are checked after one more
    // frame.
    engine.Step(0.1);
    EXPECT_TRUE(Eval("IsNull(pool)").truthy());  // the pool reads as gone
    EXPECT_EQ(References(pool_test::kCoin), 0);
}

TEST_F(PoolBindingsTest, AsynchronousFormsCallLuaFunctions) {
    // "Nobody" names no pool, so its callback has already run with nil when the chunk returns.
    // "Spark" is still loading, so that request waits for the pool and must not answer nil early.
    ASSERT_TRUE(state.DoString(R"lua(
        loading = pools:CreatePoolAsync(function(p) ready = p:PoolIsReady() end,
                                        "Spark", "Assets/ResSource/Prefabs/Spark.prefab", 10, false, 1, 5)
        pools:GetObjectAsync(function(go) got = go end, "Spark", "", 0, 0, false)
        pools:GetObjectAsync(function(go) nothing = (go == nil) end, "Nobody", "", 0, 0, false)
    )lua"));
    EXPECT_TRUE(Eval("nothing").truthy());
    EXPECT_TRUE(Eval("got == nil").truthy());
    // By the time an object is handed out, the pool's own callback must have run too, which is why
    // `ready` is checked without further stepping.
    ASSERT_TRUE(StepUntil([&] { return Eval("got ~= nil").truthy(); }));
    EXPECT_TRUE(Eval("ready").truthy());
    EXPECT_EQ(Eval("got.name").string(), "Spark");
}

TEST_F(PoolBindingsTest, PreloadFromALuaTableCallsBothFinishFunctionsOnce) {
    // The string in the list is not a pool description, and it must not make the preload fail.
    // Coin leaves out checkTime to show its default of 10, while Spark sets 3.
    ASSERT_TRUE(state.DoString(R"lua(
        calls = {}
        local list = {
            {poolName = "Coin", poolPath = "Assets/ResSource/Prefabs/Coin.prefab", initSize = 2, maxSize = 5},
            {poolName = "Spark", poolPath = "Assets/ResSource/Prefabs/Spark.prefab", checkTime = 3,
             isRestoreLayer = true, initSize = 1},
            "not a table",
        }
        pools:PreloadPool("battle", list, function(ok) calls[#calls + 1] = "first " .. tostring(ok) end)
        pools:PreloadPool("battle", list, function(ok) calls[#calls + 1] = "second " .. tostring(ok) end)
        pools:PreloadPool("", list, function(ok) calls[#calls + 1] = "empty " .. tostring(ok) end)
        pools:PreloadPool("battle", nil, function(ok) calls[#calls + 1] = "nil " .. tostring(ok) end)
    )lua"));
    for (int i = 0; i < 3; ++i) engine.Step(0.1);
    // The joined string fixes order and count together: a finish function called twice would add a
    // fifth entry. The second request for "battle" gets its own answer although the name is the
    // same.
    EXPECT_EQ(Eval("table.concat(calls, ',')").string(), "first true,second true,empty false,nil false");
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 2);
    EXPECT_EQ(manager->GetPool("Spark")->checkTime(), 3);
    EXPECT_EQ(manager->GetPool("Coin")->checkTime(), 10);
}

TEST_F(PoolBindingsTest, PoolInfoIsAPlainRecord) {
    // `prefab` is left unset on purpose, to check what an untouched field reads as.
    ASSERT_TRUE(state.DoString(R"lua(
        info = PoolInfo.New()
        info.poolName = "Coin"; info.size = 3; info.fixedSize = true
    )lua"));
    EXPECT_EQ(Eval("info.poolName").string(), "Coin");
    EXPECT_EQ(Eval("info.size").integer(), 3);
    EXPECT_EQ(Eval("info.prefab").string(), "");
}

}  // namespace
