// GameObjectPool on real templates: filling, hand-out that grows up to the maximum, take-back with its
// refusals, normalising, resizing, the check steps and the template's reference.
#include "resources/game_object_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pool_fixture.h"

namespace {

using host::GameObjectPool;
using pool_test::kCoin;

class GameObjectPoolTest : public pool_test::PoolTest {
  protected:
    // Builds a pool over the coin template with a synchronous load and no finish function, so it
    // is filled when this returns. The pool is not registered with the manager, which lends just
    // its root node; no timed check runs, and the tests call the check steps themselves.
    std::unique_ptr<GameObjectPool> Make(const std::string& name, int initCount, int maxSize,
                                         bool restoreLayer = false) {
        return std::make_unique<GameObjectPool>(name, kCoin, initCount, maxSize, manager->PoolRootObject(),
                                                restoreLayer, nullptr, false);
    }
    // Records the pool's callbacks as text, so that a test can compare their order and content.
    // Flags print as 1 or 0 and the time is cut to whole seconds, as in "inactive 1 Coin 3". The
    // final 3 passed to SetPoolCallback is the interval that the check steps hand back.
    struct Reports {
        std::vector<std::string> seen;
        void Install(GameObjectPool& pool) {
            pool.SetPoolCallback(
                [this](bool on, const std::string& n, float t) {
                    seen.push_back("inactive " + std::to_string(on) + " " + n + " " + std::to_string(int(t)));
                },
                [this](bool on, const std::string&, float) {
                    seen.push_back("active " + std::to_string(on));
                },
                [this](const std::string& n) { seen.push_back("destroy " + n); }, 3);
        }
    };
};

TEST_F(GameObjectPoolTest, FillsAtLeastOneInstanceMovedDownUnderThePoolRoot) {
    for (const auto& [initCount, expected] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {5, 5}}) {
        auto pool = Make("Coin" + std::to_string(initCount), initCount, 10);
        EXPECT_TRUE(pool->PoolIsReady());
        EXPECT_EQ(pool->GetPoolAvailableSize(), expected);
        // The init size stays as it was asked for: a pool made with 0 reports 0 while holding one
        // idle object.
        EXPECT_EQ(pool->GetPoolInitSize(), initCount);
        pool->DestroyObject(pool->name());
    }
    auto pool = Make("Coin", 1, 10);
    std::vector<engine::Node*> idle;
    pool->GetOPoolObject(&idle, "Coin");
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0]->parent(), manager->PoolRootObject());
    EXPECT_FALSE(idle[0]->activeSelf());
    EXPECT_EQ(idle[0]->localPosition, (engine::Vector3{0, -100, 0}));
    // The three pools made in the loop used the same template, so a count of 1 also shows that
    // they gave their references back.
    EXPECT_EQ(References(kCoin), 1);  // one reference for the pool's life
}

TEST_F(GameObjectPoolTest, HandsOutLastInFirstOutAndGrowsWithoutMovingNewObjects) {
    auto pool = Make("Coin", 2, 4);
    engine::Node* first = pool->NextAvailableObject();
    engine::Node* second = pool->NextAvailableObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->activeSelf());
    // The two filled objects are out, so the third and fourth requests create new ones, up to the
    // maximum of 4.
    engine::Node* grown = pool->NextAvailableObject();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->localPosition, (engine::Vector3{}));  // made on demand: not moved
    EXPECT_NE(pool->NextAvailableObject(), nullptr);
    EXPECT_EQ(pool->GetPoolAciveSize(), 4);
    EXPECT_EQ(pool->NextAvailableObject(), nullptr);  // at the maximum of 4
    EXPECT_TRUE(pool->ReturnObjectToPool("Coin", second, false));
    EXPECT_EQ(pool->NextAvailableObject(), second);
    EXPECT_FALSE(second->IsDestroyed());

    // Destroyed objects on the idle stack are skipped.
    EXPECT_TRUE(pool->ReturnObjectToPool("Coin", first, false));
    // Returned after the first object, so this one lies on top of the idle stack. Once it is
    // destroyed, the next request has to pass over its entry to reach the first object.
    EXPECT_TRUE(pool->ReturnObjectToPool("Coin", second, false));
    engine.DestroyImmediate(second);
    EXPECT_EQ(pool->NextAvailableObject(), first);
}

TEST_F(GameObjectPoolTest, RefusesWrongNamesDoubleReturnsAndObjectsOfAnotherPool) {
    auto pool = Make("Coin", 1, 10);
    // With equal names the name check cannot tell the two pools apart; the refusal has to come
    // from the pool's own record of what it handed out.
    auto twin = Make("Coin", 1, 10);  // another pool of the same name
    Reports reports;
    reports.Install(*pool);
    engine::Node* go = pool->NextAvailableObject();
    engine::Node* foreign = twin->NextAvailableObject();
    // Drops the reports made by the hand-out, so the count below covers the refused return alone.
    reports.seen.clear();

    EXPECT_FALSE(pool->ReturnObjectToPool("Gem", go, false));
    EXPECT_EQ(log.Count("Trying to add object to incorrect pool Coin "), 1);
    EXPECT_TRUE(go->activeSelf());       // left where it is
    EXPECT_EQ(reports.seen.size(), 2u);  // but the state is reported
    EXPECT_FALSE(pool->ReturnObjectToPool("Coin", foreign, false));
    EXPECT_EQ(log.Count("Object Coin is not in use in pool Coin"), 1);
    EXPECT_TRUE(pool->ReturnObjectToPool("Coin", go, false));
    EXPECT_FALSE(pool->ReturnObjectToPool("Coin", go, false));
    // A second return gets a message of its own, distinct from that for an object the pool does
    // not know.
    EXPECT_EQ(log.Count("Object Coin is already idle in pool Coin"), 1);
    EXPECT_EQ(pool->GetPoolAvailableSize(), 1);
    EXPECT_EQ(twin->GetPoolAciveSize(), 1);

    std::vector<engine::Node*> idle;
    pool->GetOPoolObject(&idle, "Gem");
    EXPECT_EQ(log.Count("Trying to return all object to incorrect pool Gem "), 1);
    EXPECT_TRUE(idle.empty());
}

TEST_F(GameObjectPoolTest, NormalisingKeepsOneIdleObject) {
    auto pool = Make("Coin", 3, 10);
    engine::Node* go = pool->NextAvailableObject();
    // The handle turns false when its node is destroyed, which a raw pointer could not show.
    engine::Handle<engine::Node> watched(go);
    // Of 3 objects, 2 are idle and 1 comes back with normalising on. One idle object is left, and
    // the init size follows it from 3 to 1.
    EXPECT_TRUE(pool->ReturnObjectToPool("Coin", go, true));
    engine.Step(0.1);
    EXPECT_FALSE(watched);  // one was idle already: the returned one is destroyed
    EXPECT_EQ(pool->GetPoolAvailableSize(), 1);
    EXPECT_EQ(pool->GetPoolAciveSize(), 0);
    EXPECT_EQ(pool->GetPoolInitSize(), 1);
}

TEST_F(GameObjectPoolTest, RestoresTheTemplatesLayerOnReturnWhenAsked) {
    auto pool = Make("Coin", 1, 10, true);
    engine::Node* go = pool->NextAvailableObject();
    go->layer = 9;
    go->children()[0]->layer = 9;
    pool->ReturnObjectToPool("Coin", go, false);
    // The template's layer is 5. The top node came back with 9, so the layer is restored on the
    // whole object, children included.
    EXPECT_EQ(go->layer, 5);
    EXPECT_EQ(go->children()[0]->layer, 5);
    // The pool holds a single object, so this is the same node again, now with its top on layer 5.
    go = pool->NextAvailableObject();
    go->children()[0]->layer = 9;  // the top's layer is the default: children keep theirs
    pool->ReturnObjectToPool("Coin", go, false);
    EXPECT_EQ(go->children()[0]->layer, 9);
}

TEST_F(GameObjectPoolTest, SetPoolLimitAndUpdatePoolSize) {
    auto pool = Make("Coin", 4, 10);
    // A maximum below the init size is raised to it, so 1 is stored as 2. The trim still works
    // from the 1 that was passed: 4 idle objects become 1.
    pool->SetPoolLimit(2, 1, true);
    EXPECT_EQ(pool->GetPoolInitSize(), 2);
    EXPECT_EQ(pool->GetPoolMaxSize(), 2);
    EXPECT_EQ(pool->GetPoolAvailableSize(), 1);  // excess from the given maximum 1: three destroyed

    pool->SetPoolLimit(4, 6, true);
    EXPECT_EQ(pool->GetPoolAvailableSize(), 4);  // the shortfall made at once
    pool->SetPoolLimit(1, 1, false);
    EXPECT_EQ(pool->GetPoolAvailableSize(), 4);  // only the sizes change

    // Takes the current idle count, 4, as the init size and raises the maximum by the same
    // difference.
    pool->UpdatePoolSize("Coin");
    EXPECT_EQ(pool->GetPoolInitSize(), 4);
    EXPECT_EQ(pool->GetPoolMaxSize(), 4);  // 1 + (4 - 1)
}

TEST_F(GameObjectPoolTest, CheckStepsTrimOneAtATimeAndReportAnEmptyPool) {
    auto pool = Make("Coin", 3, 10);
    Reports reports;
    reports.Install(*pool);
    // Lowers the init size without trimming, which leaves 3 idle objects against a target of 1 for
    // the steps below.
    pool->SetPoolLimit(1, 10, false);
    float next = 0;
    // True asks for another step after the time written to next. The first step goes from 3 idle
    // to 2, the second from 2 to 1 and returns false because the target is reached.
    EXPECT_TRUE(pool->OnCheckInactiveGO(next));
    EXPECT_EQ(next, 3);
    EXPECT_FALSE(pool->OnCheckInactiveGO(next));
    EXPECT_EQ(pool->GetPoolAvailableSize(), 1);

    pool->SetPoolLimit(0, 10, false);
    engine::Node* go = pool->NextAvailableObject();
    EXPECT_FALSE(pool->OnCheckInactiveGO(next));  // in use: nothing trimmed
    EXPECT_EQ(reports.seen.back(), "active 1");
    // Destroyed without telling the pool, whose in-use record still lists the node until the
    // active check removes it.
    engine.DestroyImmediate(go);
    reports.seen.clear();
    EXPECT_FALSE(pool->OnCheckActiveGO(next));  // the destroyed entry is purged: nothing left at all
    // Comparing the whole list shows that the empty pool is reported once and that no state report
    // comes with it.
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"destroy Coin"}));
}

TEST_F(GameObjectPoolTest, DestroyObjectGivesTheTemplateBackAndRefusesLaterHandOuts) {
    auto pool = Make("Coin", 2, 10);
    engine::Node* inUse = pool->NextAvailableObject();
    engine::Handle<engine::Node> watched(inUse);
    pool->DestroyObject("Other");  // another name: nothing
    // Counts idle and in-use objects together, here one of each.
    EXPECT_EQ(pool->GetPoolCurAllSize(), 2);
    pool->DestroyObject("Coin");
    EXPECT_EQ(pool->GetPoolCurAllSize(), 0);
    EXPECT_EQ(References(kCoin), 0);
    EXPECT_FALSE(pool->PoolIsReady());
    EXPECT_EQ(pool->NextAvailableObject(), nullptr);
    EXPECT_TRUE(log.Has("GameObjectPool Coin is not ready: nothing handed out"));
    // The template's reference is back before this step; the handed-out node is checked after it,
    // once pending destruction has run.
    engine.Step(0.1);
    EXPECT_FALSE(watched);
    pool.reset();
    EXPECT_EQ(References(kCoin), 0);  // given back once only
}

TEST_F(GameObjectPoolTest, AFailedAsynchronousLoadCallsItsWaitersWithTheReasonSet) {
    int finished = 0, failed = 0;
    // Declared before the pool, as the counters are, because the callbacks capture them by
    // reference and the pool is destroyed first.
    std::vector<bool> readyWhenCalled;
    GameObjectPool pool(
        "Tips", pool_test::kNotATemplate, 1, 10, manager->PoolRootObject(), false,
        [&](GameObjectPool&) { ++finished; }, true);
    pool.SetLoadFailedAction([&](GameObjectPool&) { ++failed; });
    EXPECT_EQ(pool.loadError(), "");
    EXPECT_FALSE(pool.PoolIsReady());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(pool.AddAssetCompletedAction([&] { readyWhenCalled.push_back(pool.PoolIsReady()); }));
    ASSERT_TRUE(StepUntil([&] { return failed == 1; }));
    // Waiters run after a failure too, so a waiter has to ask whether the pool is ready before
    // taking an object from it.
    EXPECT_EQ(readyWhenCalled, (std::vector<bool>{false, false}));
    EXPECT_EQ(finished, 0);
    EXPECT_NE(pool.loadError(), "");
    EXPECT_TRUE(log.Has("!!!!!!!!!!!!!!!!poolNamePath NO poolObjectPrefab, poolName = Tips"));
    // False means that the load has already ended and the function was not queued; a caller must
    // not wait for it to run.
    EXPECT_FALSE(pool.AddAssetCompletedAction([] {}));
    EXPECT_EQ(References(pool_test::kNotATemplate), 0);
}

TEST_F(GameObjectPoolTest, APathNoManifestListsFailsAtOnce) {
    GameObjectPool pool("Ghost", "Assets/ResSource/Prefabs/Ghost.prefab", 1, 10, manager->PoolRootObject(),
                        false, nullptr, false);
    // The constructor does not throw for an unknown path. The reason can be read as soon as it
    // returns, because a synchronous load leaves nothing pending.
    EXPECT_EQ(pool.loadError(), "FileNotFoundException Assets/ResSource/Prefabs/Ghost.prefab");
    EXPECT_FALSE(pool.PoolIsReady());
}

}  // namespace
