// BattleObjectManager on real pools, real templates and real Lua: the record merge (with the saturating
// maximum), path normalisation, the loading counter (never below 0, stale after a later loading), the
// asynchronous delivery and its release at the end of a battle, the return and destroy helpers, skins,
// children and the skill script check.
#include "battle/battle_object_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "battle_fixture.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "resources/game_object_pool.h"

namespace {

using battle_test::kHero;
using battle_test::kMage;
using battle_test::kRemote;
using battle_test::kSpark;
using host::BattleObjectManager;
using host::BattlePrefabResInfo;

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The returned object is a handle to shared fields: copying it does not copy the record, and the
// fields can be changed through a const handle. The tests below rely on this to watch the
// manager's changes through the handle they kept.
BattlePrefabResInfo Record(const std::string& name, int32_t count, int32_t maxCount,
                           const std::string& path = kHero) {
    BattlePrefabResInfo info;
    info->_modeName = name;
    info->_modePath = path;
    info->_count = count;
    info->_maxCount = maxCount;
    return info;
}

class BattleObjectManagerTest : public battle_test::BattleTest {};

// Counts add up and stop at 0; the stored maximum is doubled, the new one added, and the result
// lies between the merged count and kIntMax. In the third case 2 x 0 + 1 = 1 is raised to the
// count 6 + 4 = 10. The first registration keeps its maximum as given: raised to 6 beforehand, it
// would have ended at 13.
TEST_F(BattleObjectManagerTest, MergesCountsAndDoublesTheStoredMaximum) {
    struct Case {
        int32_t count1, max1, count2, max2;
        int32_t count, max;
    };
    // kIntMax / 2 + 1 is the smallest value whose double no longer fits in 32 bits. The last case
    // does the same below zero, where the sum is lifted to the count of 0.
    for (const Case& c : {Case{2, 4, 3, 5, 5, 13},                     // 2 x 4 + 5
                          Case{2, 4, -7, 1, 0, 9},                     // a negative count becomes 0
                          Case{6, 0, 4, 1, 10, 10},                    // a maximum below the count is raised
                          Case{0, kIntMax / 2 + 1, 0, 1, 0, kIntMax},  // saturates instead of overflowing
                          Case{0, -kIntMax, 0, -kIntMax, 0, 0}}) {
        // Empties the records, or the "Hero" of the previous case would be merged into this one.
        battle->DestroyAllBattleObjectToPool();
        const BattlePrefabResInfo first = Record("Hero", c.count1, c.max1);
        battle->AddBattlePreloadData(first);
        battle->AddBattlePreloadData(Record("Hero", c.count2, c.max2));
        EXPECT_EQ(first->_count, c.count) << c.count1 << "," << c.max1;  // the first record itself changed
        EXPECT_EQ(first->_maxCount, c.max) << c.count1 << "," << c.max1;
        ASSERT_EQ(battle->records().size(), 1u);
        // The manager holds the very record that was registered first, not a copy; the second
        // "Hero" was merged into it and not stored.
        EXPECT_TRUE(battle->records()[0].SameRecord(first));
    }
}

// With maximum 5 each time the stored value runs 5, 15, 35, 75 and so on, roughly doubling, and
// passes kIntMax at the 28th repeat. From there it has to stay put, while the count simply grows
// to 1 + 40.
TEST_F(BattleObjectManagerTest, ARecordRegisteredEveryBattleStaysInRangeAndEndsWithTheBattle) {
    const BattlePrefabResInfo first = Record("Hero", 1, 5);
    battle->AddBattlePreloadData(first);
    for (int i = 0; i < 40; ++i) battle->AddBattlePreloadData(Record("Hero", 1, 5));
    EXPECT_EQ(first->_maxCount, kIntMax);
    EXPECT_EQ(first->_count, 41);
    battle->DestroyAllBattleObjectToPool();
    EXPECT_TRUE(battle->records().empty());
    // The same name after the end of the battle starts again at 5, so the saturated value of the
    // last battle does not carry over.
    battle->AddBattlePreloadData(Record("Hero", 1, 5));
    EXPECT_EQ(battle->FindRecord("Hero")->fields()._maxCount, 5);
}

// The folder prefix is added when "Assets/ResSource" occurs nowhere in the path, and ".prefab"
// when that occurs nowhere. So "x/Assets/ResSource/Hero" gets just the ending, "a.prefab.bytes"
// stays as it is, and an empty path is not turned into a bare prefix.
TEST_F(BattleObjectManagerTest, NormalisesTemplatePaths) {
    struct Case {
        const char* path;
        const char* normalized;
    };
    for (const Case& c :
         {Case{"Hero/1001", "Assets/ResSource/Hero/1001.prefab"},
          Case{"Assets/ResSource/Hero/1001.prefab", "Assets/ResSource/Hero/1001.prefab"},
          Case{"x/Assets/ResSource/Hero", "x/Assets/ResSource/Hero.prefab"},
          Case{"Assets/ResSource/a.prefab.bytes", "Assets/ResSource/a.prefab.bytes"}, Case{"", ""}})
        EXPECT_EQ(BattleObjectManager::NormalizeTemplatePath(c.path), c.normalized) << c.path;
}

TEST_F(BattleObjectManagerTest, CreatesOnePoolPerRecordAndCountsEachOnce) {
    battle->CreateAllBattlePool();
    EXPECT_EQ(battle->loadingCount(), 0);  // no records
    EXPECT_TRUE(battle->BattlePoolIsCompleted());

    battle->AddBattlePreloadData(Record("Hero1001", 2, 4, kHero));
    battle->AddBattlePreloadData(Record("Hero1002", 1, 3, kMage));
    // No template exists under this path. Its failure still has to count as finished, or the
    // loading would wait for it for good; the pool itself is not kept.
    battle->AddBattlePreloadData(Record("Ghost", 1, 3, "Assets/ResSource/Hero/Ghost.prefab"));
    battle->CreateAllBattlePool();
    EXPECT_EQ(battle->loadingCount(), 0);  // loaded at once, and the missing template counts too
    ASSERT_NE(pools->GetPool("Hero1001"), nullptr);
    // The record's count of 2 is not used as the initial size; the maximum of 4 is taken over.
    EXPECT_EQ(pools->GetPool("Hero1001")->GetPoolInitSize(), 0);
    EXPECT_EQ(pools->GetPool("Hero1001")->GetPoolMaxSize(), 4);
    EXPECT_EQ(pools->GetPool("Hero1001")->checkTime(), 10);
    EXPECT_EQ(pools->GetPool("Ghost"), nullptr);

    // A second battle with the same units reuses the pools.
    host::GameObjectPool* pool = pools->GetPool("Hero1001");
    battle->CreateAllBattlePool();
    EXPECT_EQ(pools->GetPool("Hero1001"), pool);
    // A script's own call after the loading does not drive the counter below 0.
    battle->CreateBattlePool("Hero1001", 0, 4, kHero);
    EXPECT_EQ(battle->loadingCount(), 0);
    EXPECT_TRUE(battle->BattlePoolIsCompleted());
}

// Both pools are created beforehand and are still loading when the manager reaches their records,
// so it has to wait for them. The template of "Spark" arrives after some steps, that of "Slow"
// does not arrive during the test.
TEST_F(BattleObjectManagerTest, ALoadingPoolCountsWhenItsTemplateArrivesAndEarlierLoadingsAreStale) {
    ASSERT_NE(pools->CreatePoolAsync("Spark", kSpark, 10, false, 1, 5), nullptr);
    ASSERT_NE(pools->CreatePoolAsync("Slow", kRemote, 10, false, 1, 5), nullptr);
    battle->AddBattlePreloadData(Record("Spark", 1, 5, kSpark));
    battle->AddBattlePreloadData(Record("Slow", 1, 5, kRemote));
    battle->CreateAllBattlePool();
    EXPECT_EQ(battle->loadingCount(), 2);
    battle->CreateAllBattlePool();  // a new loading: the first one's completions no longer count
    EXPECT_EQ(battle->loadingCount(), 2);
    // Two completions now wait on "Spark", one from each loading, and both are due when its
    // template arrives. Just the newer one may count, 2 - 1 = 1; counting both would give 0 and
    // report the loading complete without "Slow".
    ASSERT_TRUE(StepUntil([&] { return pools->GetPool("Spark")->PoolIsReady(); }));
    EXPECT_EQ(battle->loadingCount(), 1);  // not 0: the never-loading pool still holds the battle
    EXPECT_EQ(battle->LoadingPoolNames(), (std::vector<std::string>{"Slow"}));
    for (int i = 0; i < 10; ++i) engine.Step(1);
    EXPECT_EQ(battle->loadingCount(), 1);
}

// Three requests: a pool made on the spot, a pool still loading, and a name with neither pool nor
// path.
TEST_F(BattleObjectManagerTest, DeliversAnInstanceNowOrWhenThePoolHasLoaded) {
    std::vector<engine::Node*> got;
    auto collect = [&](engine::Node* go) { got.push_back(go); };
    battle->GetBattlePoolObject(collect, "Hero1001", "Hero/1001", 1, 10);
    ASSERT_EQ(got.size(), 1u);  // created and ready: before returning
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->name(), "Hero1001");
    ASSERT_NE(battle->FindRecord("Hero1001"), nullptr);
    EXPECT_EQ(battle->FindRecord("Hero1001")->fields()._modePath, kHero);
    // The request registered a record by itself, with the normalised path; the 1 and 10 passed in
    // do not show up as its maximum.
    EXPECT_EQ(battle->FindRecord("Hero1001")->fields()._maxCount, 0);

    got.clear();
    pools->CreatePoolAsync("Spark", kSpark, 10, false, 1, 5);
    // The pool is not ready, so the call returns first and the callback runs in a later engine
    // step. Until then the delivery counts as pending.
    battle->GetBattlePoolObject(collect, "Spark", "", 0, 10);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(battle->pendingDeliveryCount(), 1u);
    EXPECT_EQ(battle->FindRecord("Spark")->fields()._modePath, "");  // an empty path stays empty
    ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(battle->pendingDeliveryCount(), 0u);

    got.clear();
    // Nothing can be created without a path, yet the callback still runs once, with null. Callers
    // get an answer in each case here and must be ready for a null node.
    battle->GetBattlePoolObject(collect, "Nobody", "", 0, 10);
    EXPECT_EQ(got, (std::vector<engine::Node*>{nullptr}));
}

// The sentinel is held by the callback's closure alone once the script has ended, and its
// finaliser sets released. So released tells whether something in the manager or the pool still
// keeps the callback alive.
TEST_F(BattleObjectManagerTest, TheEndOfABattleReleasesTheLuaCallbackOfANeverLoadingPool) {
    pools->CreatePoolAsync("Slow", kRemote, 10, false, 1, 5);
    Run(R"lua(
        released, called = false, false
        local sentinel = newproxy(true)
        getmetatable(sentinel).__gc = function() released = true end
        GetBattleObjectManager():GetBattlePoolObject(function(go) called = sentinel ~= nil end, "Slow", "", 0, 10)
    )lua");
    engine.Step(1);
    Run("collectgarbage() collectgarbage()");
    EXPECT_FALSE(Eval("released").truthy());  // held while it waits
    EXPECT_EQ(battle->pendingDeliveryCount(), 1u);
    // Ending the battle has to let go of the callback without calling it: afterwards released is
    // true while called is still false.
    Run("GetBattleObjectManager():DestroyAllBattleObjectToPool()");
    Run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(Eval("released").truthy());
    EXPECT_FALSE(Eval("called").truthy());
    EXPECT_EQ(battle->pendingDeliveryCount(), 0u);
}

// Dropping a delivery does not stop the pool from loading, so an instance may still come out for
// it. It must end up available again, not stay active without an owner.
TEST_F(BattleObjectManagerTest, AnInstanceForADroppedDeliveryGoesBackToItsPool) {
    pools->CreatePoolAsync("Spark", kSpark, 10, false, 1, 5);
    int called = 0;
    battle->GetBattlePoolObject([&](engine::Node*) { ++called; }, "Spark", "", 0, 10);
    battle->DropPendingDeliveries();
    ASSERT_TRUE(StepUntil([&] { return pools->GetPool("Spark")->PoolIsReady(); }));
    // One more step after the pool is ready, so that a late delivery would have had its chance to
    // run before the count is checked.
    engine.Step(0.1);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(pools->GetPool("Spark")->GetPoolAciveSize(), 0);
    EXPECT_EQ(pools->GetPool("Spark")->GetPoolAvailableSize(), 1);
}

TEST_F(BattleObjectManagerTest, ReturnsByTheInstanceNameAndEndsTheBattle) {
    battle->AddBattlePreloadData(Record("Hero1001", 2, 4, kHero));
    battle->CreateAllBattlePool();
    engine::Node* a = pools->GetObject("Hero1001");
    engine::Node* b = pools->GetObject("Hero1001");
    engine::Node* c = pools->GetObject("Hero1001");
    // The "(Clone)" ending that instances carry is cut off to find the pool. At position 0 it is
    // not cut, so the next call looks for a pool under the full name and finds none.
    EXPECT_TRUE(battle->ReturnBattleObjectToPool("Hero1001(Clone)", a, false));
    EXPECT_FALSE(battle->ReturnBattleObjectToPool("(Clone)Hero1001", b, false));  // kept at position 0
    EXPECT_TRUE(log.Has("No pool available with name: (Clone)Hero1001"));
    EXPECT_FALSE(battle->ReturnBattleObjectToPool("Hero1001", a, false));  // twice: refused
    // Three were taken out and a came back. The refused calls changed nothing; had the second
    // return of a been accepted, the count would be off by one.
    EXPECT_EQ(pools->GetPool("Hero1001")->GetPoolAciveSize(), 2);

    // There is no pool of this name; the call just has to pass without disturbing what follows.
    battle->ReturnBattlePoolActiveGO("Nobody");
    // Brings b and c back as well, which with a makes three available, and clears the records.
    // Pools outlive a battle so that the next one can reuse them; the call by name further down is
    // what removes one.
    battle->DestroyAllBattleObjectToPool();
    EXPECT_TRUE(battle->records().empty());
    ASSERT_NE(pools->GetPool("Hero1001"), nullptr);  // the pool and its instances stay
    EXPECT_EQ(pools->GetPool("Hero1001")->GetPoolAciveSize(), 0);
    EXPECT_EQ(pools->GetPool("Hero1001")->GetPoolAvailableSize(), 3);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(c->activeSelf());

    EXPECT_TRUE(battle->DestroyBattleObjectToPool("Hero1001"));
    EXPECT_EQ(pools->GetPool("Hero1001"), nullptr);
    EXPECT_FALSE(battle->DestroyBattleObjectToPool("Hero1001"));
}

// The cases build on each other: "silver" is not in the data, so the unit keeps the "gold" set by
// the case before it.
TEST_F(BattleObjectManagerTest, SwitchesSkinsItHasAndAlwaysDrawsAtOrderOne) {
    auto data = std::make_shared<engine::SkeletonData>();
    std::string error;
    ASSERT_TRUE(engine::ParseSkeletonData(R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
      "skins": {"default": {"body": {"body": {"width": 4, "height": 4}}},
                "gold": {"body": {"body": {"width": 4, "height": 4}}}}
    })",
                                          "unit.skeleton", *data, error))
        << error;
    engine::Node* unit = engine.CreateNode("Unit");
    auto* skeleton = unit->AddComponent<engine::SkeletonAnimation>();
    skeleton->SetSkeletonData(data);
    struct Case {
        const char* skin;
        const char* expected;
    };
    for (const Case& c : {Case{"gold", "gold"}, Case{"silver", "gold"}, Case{"default", "default"}}) {
        // Set to another value before each call, so the 1 expected below must come from
        // SetSkeletonSkin, even when the skin is missing.
        skeleton->sortingOrder = 7;
        battle->SetSkeletonSkin(unit, c.skin);
        ASSERT_NE(skeleton->skeleton()->skin(), nullptr);
        EXPECT_EQ(skeleton->skeleton()->skin()->name, c.expected) << c.skin;
        EXPECT_EQ(skeleton->sortingOrder, 1) << c.skin;
    }
    // A missing unit must be accepted without a crash; there is nothing else to check.
    battle->SetSkeletonSkin(nullptr, "gold");
}

TEST_F(BattleObjectManagerTest, ClearsChildrenAndFindsSkillScripts) {
    engine::Node* parent = engine.CreateNode("Parent");
    for (const char* name : {"a", "b", "c"}) engine.CreateNode(name, parent);
    battle->ClearAllChild(parent);
    // The children are looked at after an engine step, so the test does not demand that they
    // vanish within the call itself.
    engine.Step(0.1);
    EXPECT_TRUE(parent->children().empty());

    const std::filesystem::path data = sandbox / "game";
    std::filesystem::create_directories(data / "Code/LuaFramework/Lua/SkillEffect");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is looked for. The manager searches for the skill id plus ".lua" below the data path set
    // next.
    std::ofstream(data / "Code/LuaFramework/Lua/SkillEffect/1001.lua") << "return {}";
    engine::Application::SetDataPath(data.string());
    EXPECT_TRUE(battle->CheckSkillLuaExists(1001));
    EXPECT_FALSE(battle->CheckSkillLuaExists(1002));
    EXPECT_FALSE(battle->CheckSkillLuaExists(-1));
}

// The script keeps mine while the manager merges again into it: 2 + 3 = 5 and 2 x 4 + 5 = 13 are
// visible through the script's own variable. _countFlag takes no part in the merge and stays 9.
// Both spellings, such as ModeName and _modeName, reach the same field. The pool is ready by then,
// so got is already set when the next line returns it.
TEST_F(BattleObjectManagerTest, ScriptsShareTheirRecordsWithTheManager) {
    Run(R"lua(
        local battle = GetBattleObjectManager()
        mine = BattlePrefabResInfo.New()
        mine.ModeName = "Hero1001"
        mine._modePath = "Assets/ResSource/Hero/1001.prefab"
        mine.Count = 2
        mine.MaxCount = 4
        mine._countFlag = 9
        battle:AddBattlePreloadData(mine)
        local again = BattlePrefabResInfo.New()
        again._modeName = "Hero1001"
        again._count = 3
        again._maxCount = 5
        battle:AddBattlePreloadData(again)
        battle:CreateAllBattlePool()
        done = battle:BattlePoolIsCompleted()
        got = nil
        battle:GetBattlePoolObject(function(go) got = go end, "Hero1001", "Hero/1001", 0, 10)
        returned = battle:ReturnBattleObjectToPool("Hero1001(Clone)", got, false)
    )lua");
    EXPECT_EQ(Eval("mine._count").integer(), 5);
    EXPECT_EQ(Eval("mine.MaxCount").integer(), 13);
    EXPECT_EQ(Eval("mine._countFlag").integer(), 9);
    EXPECT_TRUE(Eval("done").truthy());
    EXPECT_TRUE(Eval("returned").truthy());
    // Looking the record up by name gives the merged count too, so the later request for an
    // instance has not replaced or altered it.
    EXPECT_EQ(Eval("GetBattleObjectManager():GetBattlePreloadData('Hero1001').Count").integer(), 5);
}

}  // namespace
