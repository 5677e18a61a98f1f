// Scene objects in UI graphs: pooled display with pools named by the full asset path, the previous object
// of a wrapper given back to its pool, asynchronous loads that find their wrapper disposed, the built-in
// resources in a 3D loader, and the scripts' view of it all.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>

#include "engine/resources.h"
#include "lua/class_binder.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "pool_fixture.h"
#include "resources/lua_bindings.h"
#include "resources/prefab_loader.h"
#include "ui/lua_bindings.h"

namespace {

using host::PrefabLoader;
using pool_test::kCoin;
using pool_test::kModelHero;
using pool_test::kPortraitHero;
using pool_test::kSpark;

// Shows scene objects through PrefabLoader in a ui::Graph or a ui::Loader3D, then reads both
// sides: the node's transform, and the manager's active and idle counts for the pool. A wrapper
// links graph and node; passing it back into a later call replaces its node. The replaced node
// goes back to its pool if it came from one and is destroyed if it was loaded directly. The second
// fixture derives from the first and runs the same path from Lua.
const engine::Vector3 kOne = engine::Vector3::One();
const engine::Vector3 kZero{0, 0, 0};

// Compares with a tolerance because turning a vector leaves rounding: after a yaw of 180 degrees,
// x may be a tiny fraction instead of 0.
void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

class PrefabLoaderTest : public pool_test::PoolTest {
  protected:
    // The two scale factors differ so that a test can tell scaleX from scaleY when a wrapper takes
    // them over from the graph.
    void SetUp() override {
        PoolTest::SetUp();
        graph->SetScale(2, 3);
    }

    // Shows a pooled object with neutral placement: scale one, no rotation, position zero, no z
    // offset. A null wrapper makes a new one; a wrapper passed in is reused and returned. The path
    // also serves as the pool's name, so Active and Idle take the same string.
    PrefabLoader::Wrapper OnPool(PrefabLoader::Wrapper wrapper, const std::string& path) {
        return PrefabLoader::AddPrefabOnPool(std::move(wrapper), graph.get(), path, kOne, kZero, kZero, 0,
                                             false, 1, 10, false);
    }
    // The pool must exist already, since GetPool gives null for an unknown name and the result is
    // used directly. The same holds for Idle.
    int Active(const std::string& pool) const { return manager->GetPool(pool)->GetPoolAciveSize(); }
    int Idle(const std::string& pool) const { return manager->GetPool(pool)->GetPoolAvailableSize(); }

    std::shared_ptr<ui::Graph> graph = std::make_shared<ui::Graph>();
};

TEST_F(PrefabLoaderTest, SameFileNameInTwoFoldersGetsTwoPools) {
    auto model = OnPool(nullptr, kModelHero);
    auto portrait = OnPool(nullptr, kPortraitHero);
    ASSERT_NE(model->target(), nullptr);
    ASSERT_NE(portrait->target(), nullptr);
    EXPECT_EQ(model->target()->name(), "HeroModel");
    EXPECT_EQ(portrait->target()->name(), "HeroPortrait");
    EXPECT_NE(manager->GetPool(kModelHero), manager->GetPool(kPortraitHero));
    // The file name alone finds nothing, because the key is the whole path; otherwise the two
    // heroes would share a pool.
    EXPECT_EQ(manager->GetPool("Hero01"), nullptr);
    EXPECT_EQ(manager->GetPoolMaxSize(kModelHero), host::ObjectPoolManager::kAutoCreateMaxSize);

    engine::Node* hero = model->target();
    // Disturbs position, scale and rotation so that the checks after the return prove a reset.
    // With the yaw of 90 degrees kept, forward would lie along x and not be (0, 0, 1).
    hero->SetPosition({4, 5, 6});
    hero->localScale = {2, 2, 2};
    hero->SetEulerAngles({0, 90, 0});
    PrefabLoader::ReturnGoWrapperPrefab(hero, kModelHero);
    EXPECT_EQ(Active(kModelHero), 0);
    EXPECT_EQ(Idle(kModelHero), 1);
    EXPECT_EQ(Active(kPortraitHero), 1);  // the other pool is untouched
    ExpectNear(hero->localScale, kOne);
    ExpectNear(hero->forward(), {0, 0, 1});
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(PrefabLoaderTest, BindingPlacesTheObjectAndHostsTheWrapper) {
    // The three vectors are scale, rotation and position, followed by the z offset. The offset is
    // added to the position, so z becomes 3 + 50 = 53, and the yaw of 180 degrees turns forward
    // from (0, 0, 1) to (0, 0, -1).
    auto wrapper = PrefabLoader::AddPrefabOnPool(nullptr, graph.get(), kCoin, {2, 3, 4}, {0, 180, 0},
                                                 {1, 2, 3}, 50, true, 1, 10, false);
    engine::Node* coin = wrapper->target();
    ASSERT_NE(coin, nullptr);
    ExpectNear(coin->position(), {1, 2, 53});
    ExpectNear(coin->localScale, {2, 3, 4});
    ExpectNear(coin->forward(), {0, 0, -1});
    EXPECT_TRUE(wrapper->cloneMaterials());
    EXPECT_EQ(graph->wrapper(), wrapper.get());

    // An empty object changes nothing.
    PrefabLoader::BindGoWrapper(wrapper.get(), graph.get(), nullptr, kOne, kZero, kZero, 0, false);
    EXPECT_EQ(wrapper->target(), coin);
    EXPECT_TRUE(coin->activeSelf());
}

TEST_F(PrefabLoaderTest, PreviousPooledObjectGoesBackToItsPool) {
    auto wrapper = OnPool(nullptr, kCoin);
    // A handle reads false once its node is destroyed, so it can tell "given back" from
    // "destroyed"; a raw pointer could not.
    engine::Handle<engine::Node> first = wrapper->target();
    first->SetPosition({9, 9, 9});
    EXPECT_EQ(OnPool(wrapper, kCoin), wrapper);
    ASSERT_TRUE(first);  // given back, not destroyed
    // The new object is taken before the old one is returned. In the other order the pool would
    // hand the same node straight back, and the counts would be one active and none idle.
    EXPECT_NE(wrapper->target(), first.Get());
    EXPECT_EQ(Active(kCoin), 1);
    EXPECT_EQ(Idle(kCoin), 1);
    ExpectNear(first->position(), kZero);

    // Replaced by an object of another pool, it goes back to its own.
    engine::Handle<engine::Node> second = wrapper->target();
    OnPool(wrapper, kSpark);
    ASSERT_TRUE(second);
    EXPECT_EQ(Active(kCoin), 0);
    EXPECT_EQ(Idle(kCoin), 2);
    EXPECT_EQ(Active(kSpark), 1);
    // No third Coin object was made: the two from before are both idle, and the wrapper now shows
    // a Spark.
    EXPECT_EQ(manager->GetPool(kCoin)->GetPoolCurAllSize(), 2);
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(PrefabLoaderTest, PooledObjectsBoundByTheScriptsAndReturnedOnesStayThePools) {
    // An object taken from a pool by the scripts themselves goes back too.
    auto wrapper = PrefabLoader::GetWrapper();
    // This pool is called "Coins", not by the path, and BindGoWrapper is told no pool name. The
    // way back must therefore be found from the object itself.
    engine::Handle<engine::Node> own = manager->GetObject("Coins", kCoin, 1, 10, false);
    PrefabLoader::BindGoWrapper(wrapper.get(), graph.get(), own.Get(), kOne, kZero, kZero, 0, false);
    OnPool(wrapper, kSpark);
    ASSERT_TRUE(own);
    EXPECT_EQ(Active("Coins"), 0);
    EXPECT_EQ(Idle("Coins"), 1);

    // Returned while still shown, then replaced: it stays idle in its pool.
    engine::Handle<engine::Node> spark = wrapper->target();
    // The wrapper still points at the node after this return. Replacing it next must neither
    // release it a second time, which the error count would show, nor destroy it.
    PrefabLoader::ReturnGoWrapperPrefab(spark.Get(), kSpark);
    OnPool(wrapper, kCoin);
    ASSERT_TRUE(spark);
    EXPECT_EQ(Active(kSpark), 0);
    EXPECT_EQ(Idle(kSpark), 1);
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(PrefabLoaderTest, PreviousLoadedObjectIsDestroyed) {
    // This short form takes a path without content root or extension and a z of 7. The node ends
    // up turned to face -z although no rotation is passed.
    auto wrapper = PrefabLoader::AddShaderObject(nullptr, graph.get(), "Prefabs/Spark", 7);
    engine::Handle<engine::Node> spark = wrapper->target();
    ASSERT_TRUE(spark);
    EXPECT_EQ(wrapper->z(), 7);
    EXPECT_EQ(wrapper->scaleX(), 2);
    EXPECT_EQ(wrapper->scaleY(), 3);
    EXPECT_TRUE(wrapper->supportStencil());
    EXPECT_FALSE(wrapper->cloneMaterials());
    ExpectNear(spark->forward(), {0, 0, -1});
    EXPECT_EQ(graph->wrapper(), wrapper.get());

    // The replaced node belongs to no pool, so it is destroyed, and the handle reads false without
    // a frame being stepped.
    PrefabLoader::AddShaderObject(wrapper, graph.get(), "Prefabs/Coin", 7);
    EXPECT_FALSE(spark);
    EXPECT_EQ(wrapper->target()->name(), "Coin");
}

TEST_F(PrefabLoaderTest, AsynchronousLoadBindsAndCalls) {
    std::vector<engine::Node*> called;
    // The wrapper comes back at once with no target, and the node is filled in when the load ends.
    // The offset adds up here as well: position z 5 plus 10 gives 15.
    auto wrapper = PrefabLoader::AddShaderObject(
        nullptr, graph.get(), "Prefabs/Coin", kOne, kZero, {0, 0, 5},
        [&](engine::Node* go) { called.push_back(go); }, 10, false);
    EXPECT_EQ(wrapper->target(), nullptr);  // returned before the load ends
    ASSERT_TRUE(StepUntil([&] { return !called.empty(); }));
    ASSERT_NE(wrapper->target(), nullptr);
    // Comparing the whole vector checks both that the callback ran once and that it received the
    // node now bound.
    EXPECT_EQ(called, std::vector<engine::Node*>{wrapper->target()});
    ExpectNear(wrapper->target()->position(), {0, 0, 15});
    EXPECT_EQ(graph->wrapper(), wrapper.get());
}

TEST_F(PrefabLoaderTest, AsynchronousLoadForADisposedWrapperGivesTheObjectBack) {
    int calls = 0;
    auto wrapper = PrefabLoader::AddShaderObject(
        nullptr, graph.get(), "Prefabs/Coin", kOne, kZero, kZero, [&](engine::Node*) { ++calls; }, 0, false);
    // This load is the control. Its wrapper stays alive and has no graph, so its callback must
    // still run; the shared counter then reaches 1 through it alone.
    auto other = PrefabLoader::AddShaderObject(
        nullptr, nullptr, "Prefabs/Spark", kOne, kZero, kZero, [&](engine::Node*) { ++calls; }, 0, false);
    // Disposed while its load is still under way, before any frame has been stepped.
    wrapper->Dispose();
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));  // the live wrapper's load
    // The disposed wrapper's load may end later than the other, so a few more frames pass before
    // checking that its callback stayed silent and that no Coin node is left in the scene.
    for (int frame = 0; frame < 5; ++frame) engine.Step(1.0 / 30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(wrapper->target(), nullptr);
    EXPECT_EQ(engine.FindNode("Coin"), nullptr);
    EXPECT_EQ(graph->wrapper(), nullptr);
}

TEST_F(PrefabLoaderTest, BuiltInResourcesFillA3DLoader) {
    // The built-in resources read from a folder, so the test makes one in its sandbox. "Stage/Box"
    // is looked up below this root with the .prefab extension added.
    const std::filesystem::path root = sandbox / "resources";
    std::filesystem::create_directories(root / "Stage");
    std::ofstream(root / "Stage/Box.prefab") << R"({"name": "Box"})";
    engine::Resources::SetRoot(root.string());

    engine::Node* box = PrefabLoader::GetGameObject("Stage/Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->name(), "Box");

    ui::Loader3D loader;
    engine::Handle<engine::Node> first = PrefabLoader::AddGameObject(&loader, "Stage/Box");
    ASSERT_TRUE(first);
    EXPECT_EQ(loader.targetSize().x, 100);
    EXPECT_EQ(loader.targetSize().y, 100);
    ExpectNear(first->forward(), {0, 0, -1});
    // Filling the loader again replaces its target, and the first node is gone without a frame
    // being stepped.
    engine::Node* second = PrefabLoader::AddGameObject(&loader, "Stage/Box");
    EXPECT_FALSE(first);  // destroyed at once
    EXPECT_EQ(loader.target(), second);
    // A failed load must leave the loader as it was, still showing the second box.
    EXPECT_EQ(PrefabLoader::AddGameObject(&loader, "Stage/Gone"), nullptr);
    EXPECT_EQ(loader.target(), second);

    // Root and cache are static and outlive the test, so they are reset here; otherwise later
    // tests could still find the Box.
    engine::Resources::SetRoot("");
    engine::Resources::ClearCache();
}

TEST_F(PrefabLoaderTest, WrapperClockAndLimits) {
    EXPECT_EQ(PrefabLoader::GetWrapper()->z(), 1000);
    const int32_t ms = PrefabLoader::GetMillisecond();
    // The value depends on the moment the test runs, so its range is checked: the part of a
    // second, from 0 to 999.
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 999);
    // Makes the pool first, so that SetPoolLimit has an existing one to change. Of the two limits,
    // 3 is the size and 7 the maximum.
    OnPool(nullptr, kCoin);
    PrefabLoader::SetPoolLimit(kCoin, 3, 7);
    EXPECT_EQ(manager->GetPoolMaxSize(kCoin), 7);
    EXPECT_EQ(manager->GetPoolSize(kCoin), 3);
}

class PrefabLoaderBindingsTest : public PrefabLoaderTest {
  protected:
    // Adds the UI and resource bindings to a state before it starts, then publishes the graph. Lua
    // is given a raw pointer; the fixture's shared_ptr keeps the graph alive.
    void SetUp() override {
        PrefabLoaderTest::SetUp();
        ui::RegisterUiBindings(state);
        ResManager::RegisterResourceBindings(state);
        lua::Class<engine::Node>(state, "", "Node").Property("name", &engine::Node::name);
        ASSERT_TRUE(state.Start());
        lua::detail::PushPointer(state.L(), graph.get());
        lua_setglobal(state.L(), "graph");
    }
    // The state goes first, while the graph behind its global still exists.
    void TearDown() override {
        state.Dispose();
        PrefabLoaderTest::TearDown();
    }
    lua::Value Eval(const std::string& expression) {
        return lua_test::Eval(state, expression).value_or(lua::Value());
    }
    lua::State state;
};

TEST_F(PrefabLoaderBindingsTest, ScriptsShowAndReturnPooledObjects) {
    // Vectors may come from Lua as a table with x, y and z or as a plain array, and nil is
    // accepted for them too. The last call binds nil as the object after the coin was returned,
    // which must not disturb the pool: it stays at none active and one idle.
    ASSERT_TRUE(state.DoString(R"lua(
        local path = "Assets/ResSource/Prefabs/Coin.prefab"
        wrapper = PrefabLoader.GetWrapper()
        startZ = wrapper.z
        PrefabLoader.AddPrefabOnPool(wrapper, graph, path, {x = 2, y = 2, z = 2}, {0, 0, 0}, {1, 2, 3}, 10, false,
                                     1, 10, false)
        coin = wrapper.target
        name = coin.name
        hosted = graph.wrapper == wrapper
        PrefabLoader.ReturnGoWrapperPrefab(coin, path)
        PrefabLoader.BindGoWrapper(wrapper, graph, nil, nil, nil, nil, 0, false)
    )lua"));
    EXPECT_EQ(Eval("startZ").number(), 1000);
    EXPECT_EQ(Eval("name").string(), "Coin");
    EXPECT_TRUE(Eval("hosted").truthy());
    EXPECT_EQ(Active(kCoin), 0);
    EXPECT_EQ(Idle(kCoin), 1);
}

}  // namespace
