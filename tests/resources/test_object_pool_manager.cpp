// ObjectPoolManager on real templates and the manual clock: the life of a pool from filling to its
// destruction by the timed checks, creation rules, asynchronous hand-out, preloading, destruction by
// name and the typed pools.
#include "resources/object_pool_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool_fixture.h"

namespace {

using host::GameObjectPool;
using host::PoolPreloadEntry;
using pool_test::kCoin;
using pool_test::kSpark;

class ObjectPoolManagerTest : public pool_test::PoolTest {};

TEST_F(ObjectPoolManagerTest, PoolRootHangsUnderTheManagerWithUnitLocalValues) {
    engine::Node* root = manager->PoolRootObject();
    EXPECT_EQ(root->name(), "ObjectPool");
    EXPECT_EQ(root->parent(), managerNode);
    // Zero position and unit scale keep the root from shifting or scaling the objects parked
    // beneath it.
    EXPECT_EQ(root->localPosition, (engine::Vector3{}));
    EXPECT_EQ(root->localScale, engine::Vector3::One());
    EXPECT_EQ(manager->PoolRootObject(), root);
}

TEST_F(ObjectPoolManagerTest, APoolFillsDrainsRefillsTrimsAndIsDestroyedWhenEmpty) {
    // The numbers are a check interval of 10 s, an init size of 2 and a maximum of 5. The two idle
    // objects match the init size, so there is nothing to trim and no inactive check starts.
    GameObjectPool* pool = manager->CreatePool("Coin", kCoin, 10, false, 2, 5);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 2);
    EXPECT_FALSE(manager->HasInactiveCheck("Coin"));

    std::vector<engine::Node*> taken;
    // Two objects come from the stock and three are made on demand, which reaches the maximum.
    for (int i = 0; i < 5; ++i) taken.push_back(manager->GetObject("Coin"));
    EXPECT_EQ(manager->GetObject("Coin"), nullptr);  // at the maximum
    EXPECT_TRUE(log.Has("No object available in pool. Consider setting fixedSize to false.: Coin"));
    EXPECT_TRUE(manager->HasActiveCheck("Coin"));
    for (engine::Node* go : taken) EXPECT_TRUE(manager->Release("Coin", go, false));
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 5);
    // With everything returned the active check has nothing left to watch, while 5 idle objects
    // against an init size of 2 start the inactive one.
    EXPECT_FALSE(manager->HasActiveCheck("Coin"));
    EXPECT_TRUE(manager->HasInactiveCheck("Coin"));

    std::vector<int> idle;
    // Four intervals for three trims: the extra one shows that the count stays at the init size
    // after the check has stopped.
    for (int i = 0; i < 4; ++i) {
        engine.Step(10);
        idle.push_back(manager->GetPoolCurSize("Coin"));
    }
    EXPECT_EQ(idle, (std::vector<int>{4, 3, 2, 2}));  // one per interval, down to the init size
    EXPECT_FALSE(manager->HasInactiveCheck("Coin"));
    EXPECT_NE(manager->GetPool("Coin"), nullptr);

    // The active check purges destroyed objects and destroys the pool once nothing is left.
    pool->SetPoolLimit(0, 5, false);
    engine::Node* a = manager->GetObject("Coin");
    engine::Node* b = manager->GetObject("Coin");
    engine.DestroyImmediate(a);
    engine.DestroyImmediate(b);
    // One interval is not enough: the pool is still there after 10 s and gone after 20 s.
    engine.Step(10);
    EXPECT_NE(manager->GetPool("Coin"), nullptr);
    engine.Step(10);
    EXPECT_EQ(manager->GetPool("Coin"), nullptr);
    EXPECT_FALSE(manager->HasActiveCheck("Coin"));
    // A further step lets pending destruction finish before the reference and the root's children
    // are counted.
    engine.Step(0.1);
    EXPECT_EQ(References(kCoin), 0);
    EXPECT_TRUE(manager->PoolRootObject()->children().empty());
}

TEST_F(ObjectPoolManagerTest, AStoppedCheckStartedAgainWaitsItsFullInterval) {
    manager->CreatePool("Coin", kCoin, 10, false, 1, 5);
    engine::Node* a = manager->GetObject("Coin");
    engine::Node* b = manager->GetObject("Coin");
    manager->Release("Coin", a, false);
    manager->Release("Coin", b, false);  // 2 idle above the init size 1: the inactive check starts
    engine.Step(5);
    // The inner GetObject runs first and brings the idle count down to the init size 1, which
    // stops the check at 5 s. The return makes it 2 again and starts a new wait that ends at 15 s.
    manager->Release("Coin", manager->GetObject("Coin"), false);  // stopped, then started 10 s from now
    // The clock is now at 11 s, past the 10 s of the first start; the step after it reaches 16 s,
    // past the 15 s of the second.
    engine.Step(6);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 2);  // the first start's time has passed: nothing trimmed
    engine.Step(5);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 1);
    EXPECT_FALSE(manager->HasInactiveCheck("Coin"));
}

TEST_F(ObjectPoolManagerTest, AnUnusedPoolOfInitSizeZeroIsDestroyedAfterItsInterval) {
    ASSERT_NE(manager->CreatePool("Spark", kSpark, 4, false, 0, 10), nullptr);
    // An init size of 0 still fills one object. That is one more than the pool should keep, so the
    // check runs from creation on, without a single hand-out.
    EXPECT_TRUE(manager->HasInactiveCheck("Spark"));
    engine.Step(3.9);
    EXPECT_EQ(manager->GetPoolCurSize("Spark"), 1);
    // At 4.1 s the 4 s interval is over: the trim takes the last object, and the pool goes with
    // it.
    engine.Step(0.2);
    EXPECT_EQ(manager->GetPool("Spark"), nullptr);
    EXPECT_EQ(References(kSpark), 0);
}

TEST_F(ObjectPoolManagerTest, CreatingAnExistingNameOnlyChangesItsSizes) {
    int finished = 0;
    GameObjectPool* pool =
        manager->CreatePool("Coin", kCoin, 10, false, 1, 5, [&](GameObjectPool&) { ++finished; });
    EXPECT_EQ(finished, 1);
    // The name decides. The other template, the interval of 3 and the finish function are ignored;
    // the sizes are taken over, with the maximum 2 raised to the init size 4. The missing idle
    // objects are not made, so one remains.
    EXPECT_EQ(manager->CreatePool("Coin", kSpark, 3, true, 4, 2, [&](GameObjectPool&) { ++finished; }), pool);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(manager->GetPoolSize("Coin"), 4);
    EXPECT_EQ(manager->GetPoolMaxSize("Coin"), 4);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 1);
    EXPECT_EQ(pool->checkTime(), 10);

    EXPECT_EQ(manager->CreatePool("Ghost", "Assets/ResSource/Prefabs/Ghost.prefab", 10, false, 1, 5),
              nullptr);
    // The failed pool does not keep its name, and asking for the size of an unknown name gives 0.
    EXPECT_EQ(manager->GetPool("Ghost"), nullptr);
    EXPECT_EQ(manager->GetPoolSize("Ghost"), 0);
}

TEST_F(ObjectPoolManagerTest, GetObjectCreatesAMissingPoolWithMaxSize99) {
    // With a name alone nothing can be created, so an unknown pool gives null. The form below also
    // carries a template path and creates the pool on first use.
    EXPECT_EQ(manager->GetObject("Nobody"), nullptr);
    EXPECT_TRUE(log.Has("Invalid pool name specified: Nobody"));
    engine::Node* go = manager->GetObject("Coin", kCoin, 2, 10, false);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(manager->GetPoolMaxSize("Coin"), 99);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 1);
    // A refused return leaves the object in use, so it can still go back under its right name.
    EXPECT_FALSE(manager->Release("Gem", go, false));
    EXPECT_TRUE(log.Has("No pool available with name: Gem"));
    EXPECT_TRUE(manager->Release("Coin", go, false));
    EXPECT_FALSE(manager->Release("Coin", go, false));  // twice: refused
    // Two idle objects, not three: the refused second return added no duplicate entry.
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 2);
}

TEST_F(ObjectPoolManagerTest, GetObjectAsyncCallsBackAtOnceOrWhenTheLoadEnds) {
    std::vector<engine::Node*> got;
    auto collect = [&](engine::Node* go) { got.push_back(go); };
    manager->CreatePool("Coin", kCoin, 10, false, 1, 5);
    // A ready pool answers inside the call, so callers must be prepared for the callback to run
    // before GetObjectAsync returns.
    manager->GetObjectAsync(collect, "Coin", "", 0, 0, false);
    ASSERT_EQ(got.size(), 1u);  // ready: before returning
    EXPECT_NE(got[0], nullptr);

    got.clear();
    GameObjectPool* loading = manager->CreatePoolAsync("Spark", kSpark, 10, false, 2, 5);
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->PoolIsReady());
    // The pool exists but its template is still loading, so the request waits. When the load ends
    // the pool fills 2 objects and hands one out, which leaves 1 idle.
    manager->GetObjectAsync(collect, "Spark", "", 0, 0, false);
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->name(), "Spark");
    EXPECT_EQ(manager->GetPoolCurSize("Spark"), 1);

    got.clear();
    manager->GetObjectAsync(collect, "Nobody", "", 0, 0, false);
    // The callback runs for an unknown pool too, with null, so a caller gets an answer but has to
    // check it.
    EXPECT_EQ(got, (std::vector<engine::Node*>{nullptr}));
    EXPECT_TRUE(log.Has("pool == null, poolName = Nobody"));
}

TEST_F(ObjectPoolManagerTest, AFailingAsynchronousTemplateReleasesItsWaitersAndItsName) {
    std::vector<engine::Node*> got;
    int finished = 0;
    ASSERT_NE(manager->CreatePoolAsync("Tips", pool_test::kNotATemplate, 10, false, 1, 5,
                                       [&](GameObjectPool&) { ++finished; }),
              nullptr);
    for (int i = 0; i < 2; ++i)
        manager->GetObjectAsync([&](engine::Node* go) { got.push_back(go); }, "Tips", "", 0, 0, false);
    ASSERT_TRUE(StepUntil([&] { return got.size() == 2; }));
    // Each waiting request is answered with null; the finish function given to CreatePoolAsync is
    // kept for success and stays uncalled.
    EXPECT_EQ(got, (std::vector<engine::Node*>{nullptr, nullptr}));
    EXPECT_EQ(finished, 0);
    // The name is looked up after one more step, which gives the manager time to drop the failed
    // pool.
    engine.Step(0.1);
    EXPECT_EQ(manager->GetPool("Tips"), nullptr);  // a later creation may try again
    EXPECT_TRUE(log.Has("ObjectPoolManager: no pool Tips"));
}

TEST_F(ObjectPoolManagerTest, PreloadCallsEachFinishFunctionOnce) {
    std::vector<std::string> calls;
    // Makes a finish function that records its label and result. It keeps the bare pointer to the
    // label, which is sound for the string literals used here but not for a temporary string.
    auto finish = [&calls](const char* name) {
        return [&calls, name](bool ok) { calls.push_back(std::string(name) + (ok ? " true" : " false")); };
    };
    // Coin is listed twice: the second entry finds the pool already there, still counts as done
    // and adds no objects, so Coin ends with 2 idle.
    const std::vector<PoolPreloadEntry> table = {
        {"Coin", kCoin, 0, false, 2, 5}, {"Spark", kSpark, 3, false, 1, 5}, {"Coin", kCoin, 0, false, 2, 5}};
    manager->PreloadPool("battle", &table, finish("first"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first true"}));
    EXPECT_EQ(manager->GetPool("Coin")->checkTime(), 10);  // 0 reads as the default
    EXPECT_EQ(manager->GetPool("Spark")->checkTime(), 3);
    EXPECT_EQ(manager->GetPoolCurSize("Coin"), 2);

    manager->PreloadPool("battle", &table, finish("second"));  // all exist already: at once
    manager->PreloadPool("", &table, finish("no key"));
    manager->PreloadPool("battle", nullptr, finish("no table"));
    const std::vector<PoolPreloadEntry> broken = {
        {"Ghost", "Assets/ResSource/Prefabs/Ghost.prefab", 0, false, 1, 5}};
    manager->PreloadPool("town", &broken, finish("broken"));
    // The extra steps give a late or repeated call time to show up; comparing the whole list would
    // then fail.
    for (int i = 0; i < 3; ++i) engine.Step(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first true", "second true", "no key false", "no table false",
                                               "broken false"}));
}

TEST_F(ObjectPoolManagerTest, FuzzyDestroyMatchesExactSubstrings) {
    for (const char* name : {"Hero01", "BigHero", "hero02"})
        ASSERT_NE(manager->CreatePool(name, kCoin, 10, false, 1, 5), nullptr);
    // Pools that share a template hold one reference each, so destroying two of the three leaves
    // 1.
    EXPECT_EQ(References(kCoin), 3);
    // The text may stand anywhere in the name, at the start of Hero01 or the end of BigHero, but
    // its case must match, so hero02 stays.
    manager->FuzzyDestroyPools("Hero");
    EXPECT_EQ(manager->PoolNames(), (std::vector<std::string>{"hero02"}));
    EXPECT_EQ(References(kCoin), 1);
    EXPECT_FALSE(manager->DestroyObject("Hero01"));
    EXPECT_TRUE(log.Has("No pool available with name: Hero01"));
}

TEST_F(ObjectPoolManagerTest, UpdateObjectPoolSizeAdoptsIdleCountsAndDropsEmptyPools) {
    manager->CreatePool("Coin", kCoin, 10, false, 1, 5);
    manager->CreatePool("Spark", kSpark, 10, false, 1, 5);
    manager->GetObject("Coin");
    manager->GetObject("Coin");  // Coin: 0 idle, 2 in use
    engine::Node* spark = manager->GetObject("Spark");
    engine.DestroyImmediate(spark);
    float next = 0;
    // Runs the check step by hand instead of waiting 10 s for the timer.
    manager->GetPool("Spark")->OnCheckActiveGO(next);  // purged: Spark holds nothing
    ASSERT_EQ(manager->GetPool("Spark"), nullptr);     // the purge reported it empty

    // Gem uses Spark's template: pools are told apart by name, and a template may serve several.
    manager->CreatePool("Gem", kSpark, 10, false, 3, 5);
    manager->UpdateObjectPoolSize();
    // The idle count becomes the init size: 0 for Coin, whose objects are both out, and 3 for the
    // untouched Gem.
    EXPECT_EQ(manager->GetPoolSize("Coin"), 0);
    EXPECT_EQ(manager->GetPoolSize("Gem"), 3);
    EXPECT_NE(manager->GetPool("Coin"), nullptr);  // objects in use
}

TEST_F(ObjectPoolManagerTest, DestroyAllEndsEveryCheckAndGivesEveryTemplateBack) {
    // Its one filled object exceeds the init size of 0. Spark's single object is handed out below,
    // so both kinds of check are running when everything is destroyed.
    manager->CreatePool("Coin", kCoin, 10, false, 0, 5);  // its inactive check runs
    manager->CreatePool("Spark", kSpark, 10, false, 1, 5);
    engine::Node* inUse = manager->GetObject("Spark");
    engine::Handle<engine::Node> watched(inUse);
    ASSERT_TRUE(manager->HasInactiveCheck("Coin"));
    ASSERT_TRUE(manager->HasActiveCheck("Spark"));
    manager->DestroyAllObject();
    EXPECT_TRUE(manager->PoolNames().empty());
    EXPECT_FALSE(manager->HasInactiveCheck("Coin"));
    EXPECT_FALSE(manager->HasActiveCheck("Spark"));
    EXPECT_EQ(References(kCoin), 0);
    EXPECT_EQ(References(kSpark), 0);

    // A pool re-created under the same name gets checks of its own.
    manager->CreatePool("Coin", kCoin, 2, false, 0, 5);
    // The old pool's check would have been due at 10 s, so a pool that is gone after 2.1 s was
    // ended by its own 2 s check.
    engine.Step(2.1);
    EXPECT_EQ(manager->GetPool("Coin"), nullptr);
    EXPECT_FALSE(watched);
}

struct Bullet {
    int id = 0;
};

TEST_F(ObjectPoolManagerTest, TypedPoolsByTheirSimpleTypeName) {
    EXPECT_EQ(host::ObjectPoolManager::SimpleTypeName(typeid(Bullet)), "Bullet");
    // The qualifiers before the type's own name are dropped, while those inside the template
    // arguments stay.
    EXPECT_EQ(host::ObjectPoolManager::SimpleTypeName(typeid(std::string)),
              "basic_string<char, std::char_traits<char>, std::allocator<char> >");
    EXPECT_EQ(manager->Get<Bullet>(), nullptr);  // no pool
    int gets = 0;
    // The first function runs on a hand-out and the second would run on a return; null leaves that
    // step out.
    auto* pool = manager->CreatePool<Bullet>([&gets](Bullet*) { ++gets; }, nullptr);
    EXPECT_EQ(manager->GetPool<Bullet>(), pool);
    Bullet b;
    manager->Release(&b);
    // The pool keeps the pointer and hands back the same object, here one on the stack. It is
    // taken out again before the test ends, so no pointer to it stays behind.
    EXPECT_EQ(manager->Get<Bullet>(), &b);
    EXPECT_EQ(manager->Get<Bullet>(), nullptr);
    // An empty typed pool gives null instead of making an object, and the hand-out function does
    // not run for it: two requests, one call.
    EXPECT_EQ(gets, 1);
}

}  // namespace
