/*
 * Checks the asset system as Lua scripts see it: loads, instantiations, their completions and
 * their errors. Each test runs a script that leaves its results in Lua globals, steps the engine
 * from C++ and reads the globals back with Eval. Two lifetimes are kept apart throughout: the
 * reference count, which decides when an asset unloads, and shared ownership of the C++ object,
 * which lets a script go on reading an asset after it was unloaded.
 */
#include "assets/lua_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "assets/asset.h"
#include "assets/instantiate_object.h"
#include "assets/logger.h"
#include "assets/operation.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "engine/bundle_objects.h"
#include "engine/node.h"
#include "lua/class_binder.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "support/log_capture.h"

namespace {

using assets_test::ActivateBundles;
using assets_test::Template;
using assets_test::Text;
using lua::Value;
using lua_test::Eval;
using Strata::Asset;
using Strata::InstantiateObject;

// An empty component, there because the state's routine owner has to be a component on a node.
struct RoutineOwner : engine::Component {};

// Scripts in a started state, on bundles activated in a sandboxed application. The engine classes the
// scripts read here are bound by the test itself.
class AssetBindings : public ::testing::Test {
  protected:
    void SetUp() override {
        Strata::Logger::Loggable = true;
        ActivateBundles({{"words", {Text("Assets/A.txt", "alpha")}},
                         {"prefabs", {Template("Assets/Prefabs/Hero.prefab", "Hero")}}});
        Strata::RegisterAssetBindings(state);
        lua::Class<engine::Node>(state, "", "Node").Property("name", &engine::Node::name);
        lua::Class<engine::AssetObject>(state, "", "AssetObject")
            .Property("name", &engine::AssetObject::name);
        lua::Class<engine::TextAsset>(state, "", "TextAsset")
            .Base<engine::AssetObject>()
            .Property("text", &engine::TextAsset::text);
        state.SetRoutineOwner(app.engine.CreateNode("lua")->AddComponent<RoutineOwner>());
        ASSERT_TRUE(state.Start());
    }
    // The state goes first, so that scripts let go of their objects before the lists are emptied.
    // Those lists are static and would otherwise carry operations and assets into the next test.
    void TearDown() override {
        state.Dispose();
        Strata::Operation::ClearAll();
        Strata::Loadable::ClearAll();
    }

    // Evaluates the Lua expression before each frame. No value or a falsy one counts as not done
    // yet, so a condition that cannot come true ends in false after the helper's 10 seconds.
    bool StepUntil(const std::string& expression) {
        return assets_test::StepUntil(app.engine, [&] {
            const std::optional<Value> value = Eval(state, expression);
            return value && value->truthy();
        });
    }

    assets_test::AssetsApp app;
    testing_support::LogCapture log;
    lua::State state;
};

TEST_F(AssetBindings, ScriptsLoadAssetsAndKeepReadingThemAfterTheSystemDroppedThem) {
    ASSERT_TRUE(state.DoString(R"(
        a = Strata.Asset.Load("Assets/A.txt", "text")
        sync = string.format("%d %s %d %s %s %s %s", a.status, tostring(a.isDone), a.referenceCount,
                             a.asset.text, a.pathOrURL, tostring(a:MoveNext()), tostring(a.Current))
        same = Strata.Asset.LoadAsync("Assets/A.txt", "text", function(asset) delivered = asset end) == a
        missing = Strata.Asset.Load("Assets/Nowhere.txt", "text") == nil
        badType = select(2, pcall(Strata.Asset.Load, "Assets/A.txt", "sound"))
    )"));
    // Status 3 is a finished load, reached without a frame step; MoveNext is false because there
    // is nothing left to wait for. The count of 1 was taken before LoadAsync added the second
    // reference.
    EXPECT_EQ(Eval(state, "sync"), Value("3 true 1 alpha Assets/A.txt false nil"));
    EXPECT_EQ(Eval(state, "same"), Value(true));
    EXPECT_EQ(Eval(state, "missing"), Value(true));
    EXPECT_TRUE(log.Has("FileNotFoundException Assets/Nowhere.txt"));
    EXPECT_NE(
        Eval(state, "badType")->string()->find("'Strata.Asset.Load' failed: unknown asset type 'sound'"),
        std::string::npos);
    // The completion of an asset loaded already arrives in the next frame step, with the same object.
    EXPECT_EQ(Eval(state, "delivered"), Value());
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(Eval(state, "delivered == a and a.referenceCount == 2"), Value(true));

    // Held weakly so that the test does not prolong the asset's life: only then does expiry show
    // that the cache and the script have both let go.
    const std::weak_ptr<Asset> weak = Asset::Cache().at("Assets/A.txt");
    ASSERT_TRUE(state.DoString("a:Release() a:Release()"));
    ASSERT_TRUE(StepUntil("a.status == Strata.LoadableStatus.Unloaded"));
    EXPECT_TRUE(Asset::Cache().empty());
    // Unloaded and out of the cache, the asset is still the script's: its engine object reads nil.
    EXPECT_EQ(Eval(state, "a.asset == nil and a.referenceCount == 0 and a.pathOrURL"), Value("Assets/A.txt"));
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(state.DoString("a, delivered = nil, nil"));
    // The userdata goes in one collection and its share in a later one.
    for (int i = 0; i < 10 && !weak.expired(); ++i) state.Collect();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(log.Errors(), 1);  // the FileNotFoundException
}

TEST_F(AssetBindings, ACoroutineWaitsOnAnInstantiationWhoseInstanceLaterReadsNil) {
    // The loop makes one poll per coroutine step. The script sets summary last, so once it is
    // non-nil the other globals have been written too.
    ASSERT_TRUE(state.DoString(R"(
        coroutine.start(function()
          local op = Strata.InstantiateObject.InstantiateAsync("Assets/Prefabs/Hero.prefab")
          op.completed = function(o) completedWith = o end
          readBack = type(op.completed)
          polls = 0
          while not op.isDone do
            assert(op.progress >= 0 and op.progress <= 1 and op:MoveNext())
            polls = polls + 1
            coroutine.step()
          end
          instantiation, hero = op, op.result
          summary = string.format("%d %s [%s] %s", op.status, op.result.name, op.error, op.path)
        end)
    )"));
    EXPECT_EQ(Eval(state, "readBack"), Value("function"));
    ASSERT_TRUE(StepUntil("summary ~= nil"));
    EXPECT_EQ(Eval(state, "summary"), Value("2 Hero [] Assets/Prefabs/Hero.prefab"));
    EXPECT_EQ(Eval(state, "polls >= 1 and completedWith == instantiation"), Value(true));

    // Another party destroys the instance: the script's view of it reads nil, and the clean-up gives the
    // template back while the script still holds the finished instantiation.
    ASSERT_EQ(InstantiateObject::AllObjects().size(), 1u);
    // The test's own share of the template, needed because the clean-up takes the instantiation
    // off the list through which it was reached.
    const std::shared_ptr<Asset> hero = InstantiateObject::AllObjects().front()->asset;
    app.engine.DestroyImmediate(InstantiateObject::AllObjects().front()->result.Get());
    // No step has run since the destruction. The script's variable hero still holds a value, so
    // IsNull is what tells that the node behind it is gone.
    EXPECT_EQ(Eval(state, "instantiation.result == nil and IsNull(hero) and tostring(hero)"),
              Value("Node: destroyed"));
    app.engine.Step(1.0 / 30);
    EXPECT_TRUE(InstantiateObject::AllObjects().empty());
    EXPECT_EQ(hero->referenceCount(), 0);
    EXPECT_EQ(Eval(state, "instantiation.isDone and instantiation.path"),
              Value("Assets/Prefabs/Hero.prefab"));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(AssetBindings, FailuresReachTheScriptAsStatusAndErrorText) {
    ASSERT_TRUE(state.DoString(R"(
        missing = Strata.InstantiateObject.InstantiateAsync("Assets/Prefabs/Nobody.prefab")
        cancelled = Strata.InstantiateObject.InstantiateAsync("Assets/Prefabs/Hero.prefab")
        cancelled.completed = function() error("completion broke") end
        cancelled:Destroy()
        loadImmediate = select(2, pcall(Strata.Loadable.LoadImmediate, Strata.Asset.Load("Assets/A.txt", "text")))
        readOnly = select(2, pcall(function() cancelled.status = 0 end))
    )"));
    // In Lua, "and" yields its last operand when the earlier ones hold, so a single Eval checks
    // the status and returns the error text. No step was needed, as Destroy cancels at once.
    EXPECT_EQ(Eval(state, "cancelled.status == Strata.OperationStatus.Failed and cancelled.error"),
              Value("User Cancelled"));
    // When the call succeeds without a result, pcall returns just true, and select(2, ...) then
    // gives nothing. A nil here therefore means that no error was raised.
    EXPECT_EQ(Eval(state, "loadImmediate"), Value());  // a bundled asset loads synchronously
    EXPECT_NE(Eval(state, "readOnly")->string()->find("Strata.InstantiateObject.status is read-only"),
              std::string::npos);
    ASSERT_TRUE(StepUntil("missing.isDone"));
    EXPECT_EQ(Eval(state, "missing.status == Strata.OperationStatus.Failed and missing.error"),
              Value("asset == null"));
    // The failing completion is logged with its traceback; the frame step goes on.
    EXPECT_TRUE(log.Has("Unable to complete InstantiateObject with error: User Cancelled"));
    EXPECT_TRUE(log.Has("completion broke"));
    EXPECT_EQ(Strata::Operation::Processing().size(), 0u);
}

TEST_F(AssetBindings, AClosedStateSkipsItsCallbacksAndLetsGoOfItsObjects) {
    ASSERT_TRUE(state.DoString(R"(
        kept = Strata.Asset.LoadAsync("Assets/A.txt", "text", function() called = true end)
    )"));
    // This share keeps the asset alive when the state is reopened, so that its load can still be
    // watched to the end.
    std::shared_ptr<Asset> asset = Asset::Cache().at("Assets/A.txt");
    const std::weak_ptr<Asset> weak = asset;
    state.Open();  // the old state's share of the asset goes with it
    // The condition is C++, so the shared helper is used and not the fixture's Lua one. The
    // completion comes due after its state has closed, which logs one message in place of the
    // call.
    ASSERT_TRUE(assets_test::StepUntil(app.engine, [&] { return asset->isDone(); }));
    EXPECT_EQ(log.Count("Lua reference used after its state was closed or restarted"), 1);
    // Reopening the state dropped the script's ownership but not its reference count, so the test
    // gives that back itself. With its own share reset as well, later steps can unload the asset
    // and free it.
    asset->Release();  // the reference the script took
    asset.reset();
    EXPECT_TRUE(assets_test::StepUntil(app.engine, [&] { return weak.expired(); }));
}

}  // namespace
