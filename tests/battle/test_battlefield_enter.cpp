// The battle, dungeon and main-city entry components with real Lua scripts, real pools and the manual
// clock: the fixed call order of the battle sequence, the wait for a pool that never loads and its time
// limit, the stepped path with its progress table and log lines, and the dungeon's hand-over.
#include "battle/battlefield_enter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "battle/battle_presentation_components.h"
#include "battle_fixture.h"
#include "engine/component_registry.h"

namespace {

using host::BattlefieldEnter;

// The scripts' side: every call is appended to `calls`; the loading screen's end is the scripts'
// SceneManager:EndLoadingHandler().
constexpr const char* kScripts = R"lua(
    calls = {}
    local function record(name) calls[#calls + 1] = name end
    units = {}
    SceneManager = {}
    function SceneManager:EndLoadingHandler() record("endLoading") end
    BattleEnterLogic = {}
    function BattleEnterLogic.InitBattleFormationData(arg)
        record("formation:" .. tostring(arg))
        local battle = GetBattleObjectManager()
        for _, unit in ipairs(units) do
            local info = BattlePrefabResInfo.New()
            info.ModeName, info.ModePath, info.Count, info.MaxCount = unit[1], unit[2], 1, 4
            battle:AddBattlePreloadData(info)
        end
    end
    function BattleEnterLogic.InitBattleHero(arg)
        record("hero:" .. tostring(arg) .. ":" .. tostring(GetBattleObjectManager():BattlePoolIsCompleted()))
    end
    function BattleEnterLogic.ShowBattleView(...) record("view:" .. select("#", ...)) end
    function BattleEnterLogic.OnBattleLoadTimeout(names) record("timeout:" .. names) end
    DungeonMgr = {}
    function DungeonMgr.CreateDungeon(...) record("dungeon:" .. select("#", ...)) end
)lua";

// Holds the pieces the tests share. SetUp loads the recording scripts once the base fixture has
// built the battle, and a test fills `units` or starts pool loads before its first frame, because
// InitBattleFormationData reads `units` when the sequence calls it. The tests then step the clock
// by hand and compare the whole record as one string, so a missing, extra or swapped call shows at
// once.
class BattlefieldEnterTest : public battle_test::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        Run(kScripts);
    }
    // An empty list joins to "", while a result that is not a string becomes "?", so a broken
    // evaluation cannot pass for "no calls yet".
    std::string Calls() { return Eval("table.concat(calls, ' ')").string().value_or("?"); }
    // Keeps the node in `scene` so that a test can destroy the battle scene later. Adding the
    // component runs no script yet; the sequence begins with the first step.
    BattlefieldEnter* Enter() {
        scene = engine.CreateNode("Battlefield");
        return scene->AddComponent<BattlefieldEnter>();
    }
    engine::Node* scene = nullptr;
};

// The hero entry ends with what BattlePoolIsCompleted returned at that moment, so `true` shows
// that both pools were ready before the heroes were set up. `view:0` counts arguments with
// select("#"), which would count even a nil, so the view is called with none at all.
TEST_F(BattlefieldEnterTest, RunsTheScriptsInTheirFixedOrderOverTwoFrames) {
    Run(R"lua(units = {{"Hero1001", "Assets/ResSource/Hero/1001.prefab"}, {"Spark", "Assets/ResSource/Effect/Spark.prefab"}})lua");
    BattlefieldEnter* enter = Enter();
    EXPECT_EQ(enter->battleObjectManager(), battle);
    EXPECT_EQ(enter->levelManager(), levels);
    EXPECT_EQ(Calls(), "");
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "formation:");
    EXPECT_NE(pools->GetPool("Hero1001"), nullptr);  // created at the end of the first frame
    EXPECT_NE(pools->GetPool("Spark"), nullptr);
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "formation: hero::true view:0 endLoading");
    EXPECT_TRUE(log.Has("start curTimedata = "));
    // A third frame adds nothing: the sequence runs once and does not start over.
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "formation: hero::true view:0 endLoading");
}

// `units` stays empty here, so no preload record is added. The pool check still reads true, and
// the view follows in the same second frame as the heroes instead of waiting for pools.
TEST_F(BattlefieldEnterTest, WithoutRecordsTheBattleShowsInTheFrameOfTheHeroes) {
    Enter();
    engine.Step(1.0 / 30);
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "formation: hero::true view:0 endLoading");
}

// The pool is requested asynchronously beforehand, so it is still loading when the battle asks for
// the same name. The heroes do not wait for it, which is why their entry ends in `false`; the view
// and the end of the loading do wait.
TEST_F(BattlefieldEnterTest, WaitsForALoadingPoolUntilItsTemplateArrives) {
    Run(R"lua(
        units = {{"Spark", "Assets/ResSource/Effect/Spark.prefab"}}
        GetObjectPoolManager():CreatePoolAsync("Spark", "Assets/ResSource/Effect/Spark.prefab", 10, false, 1, 4, function() end)
    )lua");
    Enter();
    engine.Step(1.0 / 30);
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "formation: hero::false");
    // How many frames the load takes is left open, so the test steps until the end is recorded
    // instead of counting frames.
    ASSERT_TRUE(StepUntil([&] { return Calls().find("endLoading") != std::string::npos; }));
    // The entry still says `false`: the heroes are not set up a second time when the pool arrives.
    EXPECT_EQ(Calls(), "formation: hero::false view:0 endLoading");
}

// One of the two pools loads and the other does not, so the message and the script callback must
// name just the one still waiting.
TEST_F(BattlefieldEnterTest, APoolThatNeverLoadsEndsTheLoadingAfterTheTimeLimit) {
    Run(R"lua(
        units = {{"Hero1001", "Assets/ResSource/Hero/1001.prefab"}, {"Slow", "Assets/ResSource/Remote/Slow.prefab"}}
        GetObjectPoolManager():CreatePoolAsync("Slow", "Assets/ResSource/Remote/Slow.prefab", 10, false, 1, 4, function() end)
    )lua");
    BattlefieldEnter* enter = Enter();
    EXPECT_EQ(enter->poolWaitTimeLimit, 30);
    engine.Step(1.0 / 30);
    engine.Step(1.0 / 30);
    // Long frames of 1 s spend the limit quickly. After 29 of them the wait is still under 30 s;
    // the next one reaches the limit, and the short frame after it gives the routine a turn to act
    // on it.
    for (int i = 0; i < 29; ++i) engine.Step(1);
    EXPECT_EQ(Calls(), "formation: hero::false");  // still waiting after 29 s
    EXPECT_EQ(log.Errors(), 0);
    engine.Step(1);
    engine.Step(1.0 / 30);
    // On a timeout OnBattleLoadTimeout takes the place of ShowBattleView, but the loading screen
    // is still ended, so the player is not left behind it.
    EXPECT_EQ(Calls(), "formation: hero::false timeout:Slow endLoading");
    EXPECT_TRUE(log.Has("BattlefieldEnter: battle pools not loaded after 30 s: Slow"));
    // Another second brings no second error: the routine is over after the timeout.
    engine.Step(1);
    EXPECT_EQ(log.Count("battle pools not loaded"), 1);
}

// Builds the component from its JSON settings, as a scene would, and checks that the given limit
// replaces the default of 30 in both the wait and the message.
TEST_F(BattlefieldEnterTest, TheTimeLimitIsASettingOfTheSceneObject) {
    Run(R"lua(
        units = {{"Slow", "Assets/ResSource/Remote/Slow.prefab"}}
        GetObjectPoolManager():CreatePoolAsync("Slow", "Assets/ResSource/Remote/Slow.prefab", 10, false, 1, 4, function() end)
    )lua");
    // Registering comes first, since Create looks the component up by its name.
    host::RegisterBattlePresentationComponents();
    std::string error;
    auto component =
        engine::ComponentRegistry::Create("BattlefieldEnter", {{"poolWaitTimeLimit", 2.5}}, error);
    ASSERT_NE(component, nullptr) << error;
    engine::Node* node = engine.CreateNode("Battlefield");
    // The node takes over ownership through the move; `enter` is just a view of it and is valid as
    // long as the node is.
    auto* enter = static_cast<BattlefieldEnter*>(node->Attach(std::move(component), true));
    EXPECT_EQ(enter->poolWaitTimeLimit, 2.5f);
    // These frames take 0.1 s together and carry the sequence into its wait. With the 2 s step at
    // most 2.1 s have passed, below 2.5; the 1 s step after that goes beyond the limit.
    for (int i = 0; i < 3; ++i) engine.Step(1.0 / 30);
    engine.Step(2);
    EXPECT_EQ(Calls(), "formation: hero::false");
    engine.Step(1);
    EXPECT_EQ(Calls(), "formation: hero::false timeout:Slow endLoading");
    EXPECT_TRUE(log.Has("BattlefieldEnter: battle pools not loaded after 2.5 s: Slow"));
}

// The callback is queued for a pool that is still loading. Entering the scene leaves the queue
// alone, so the count is still 1 after Enter; destroying the scene empties it.
TEST_F(BattlefieldEnterTest, LeavingTheBattleSceneDropsTheDeliveriesThatWait) {
    Run(R"lua(
        GetObjectPoolManager():CreatePoolAsync("Slow", "Assets/ResSource/Remote/Slow.prefab", 10, false, 1, 4, function() end)
        GetBattleObjectManager():GetBattlePoolObject(function(go) calls[#calls + 1] = "delivered" end, "Slow", "", 0, 10)
    )lua");
    Enter();
    EXPECT_EQ(battle->pendingDeliveryCount(), 1u);
    // The queue belongs to the battle manager, which outlives the scene. Without the clearing, a
    // late load could call back into a battle that has been left.
    engine.DestroyImmediate(scene);
    EXPECT_EQ(battle->pendingDeliveryCount(), 0u);
}

// Drives the same scripts from outside, one loading step per call, and checks what is ignored,
// what is logged and which progress follows.
TEST_F(BattlefieldEnterTest, TheSteppedPathActsOnlyOnTheBattleMapsThreeSteps) {
    BattlefieldEnter* enter = Enter();
    // Two frames let the automatic sequence finish; its calls and log lines are then thrown away
    // so that they cannot mix with those of the steps.
    engine.Step(1.0 / 30);
    engine.Step(1.0 / 30);
    Run("calls = {}");
    log.Clear();
    // Covers valid steps on the wrong maps, 1 and 3, and on map 2 the numbers just outside 1 to 3.
    // They must leave neither a call nor a log line, even a frame later.
    for (const auto& [map, step] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{2, 0}, std::pair{2, 4}}) {
        enter->onLoadingStep(map, step);
        engine.Step(1.0 / 30);
    }
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(log.lines().size(), 0u);

    // The script call happens inside onLoadingStep itself; the progress is checked a frame later.
    // It then stands at the following step: after step 1, m_step is 2 with its 75 percent.
    enter->onLoadingStep(2, 1);
    EXPECT_EQ(Calls(), "formation:");
    EXPECT_TRUE(log.Has("step == 1 start curTimedata = "));
    EXPECT_TRUE(log.Has("step == 1 end curTimedata = "));  // written before the routine's end
    engine.Step(1.0 / 30);
    EXPECT_EQ(levels->toPercent, 75);
    EXPECT_EQ(levels->m_step, 2);

    // From here on the number in the log text runs one ahead of the argument: step 2 writes "step
    // == 3" and step 3 writes "step == 4".
    enter->onLoadingStep(2, 2);
    EXPECT_TRUE(log.Has("step == 3 start curTimedata = "));
    EXPECT_TRUE(log.Has("step == 3 end curTimedata = "));
    engine.Step(1.0 / 30);
    EXPECT_EQ(levels->toPercent, 100);
    EXPECT_EQ(levels->m_step, 3);

    enter->onLoadingStep(2, 3);  // the loading screen ends before the view shows
    EXPECT_EQ(Calls(), "formation: hero::true endLoading view:0");
    EXPECT_TRUE(log.Has("step == 4 start curTimedata = "));
    EXPECT_TRUE(log.Has("all 4 end curTimedata = "));
}

// Steps 1, 2 and 3 map to 30, 75 and 100 percent. The other numbers tried, 5 and 0, give 100 as
// well, and the step is stored as it was passed.
TEST_F(BattlefieldEnterTest, ProgressAndSceneNotices) {
    BattlefieldEnter* enter = Enter();
    struct Case {
        int step;
        float percent;
    };
    for (const Case& c : {Case{1, 30}, Case{2, 75}, Case{3, 100}, Case{5, 100}, Case{0, 100}}) {
        enter->SetLoadingProgress(c.step);
        EXPECT_EQ(levels->toPercent, c.percent) << c.step;
        EXPECT_EQ(levels->m_step, c.step);
    }
    // Sets a step of 9, which the table above does not use, so that an ignored notice can be told
    // from one that resets the progress. Map 3 leaves the 9; map 2 goes back to step 1 and 30
    // percent.
    levels->SetToProgress(0, 0.01f, 9);
    enter->onSceneReLoading(3);
    EXPECT_EQ(levels->m_step, 9);
    enter->onSceneReLoading(2);
    EXPECT_EQ(levels->toPercent, 30);
    EXPECT_EQ(levels->m_step, 1);

    log.Clear();
    enter->onSceneInitFinish(1);
    EXPECT_EQ(log.lines().size(), 0u);
    enter->onSceneInitFinish(2);
    ASSERT_EQ(log.lines().size(), 1u);
    const auto line = log.lines()[0];
    EXPECT_EQ(line.type, engine::LogType::Warning);
    // The time differs from run to run, so the line is matched as a whole against a pattern: two
    // blanks before the name and a time with three decimals.
    EXPECT_TRUE(std::regex_match(line.message,
                                 std::regex(R"(sonSceneInitFinish  curTimedata = \d\d:\d\d:\d\d\.\d\d\d)")))
        << line.message;
}

// The dungeon has no wait: it makes no call before the first frame, then builds and ends the
// loading within that one frame.
TEST_F(BattlefieldEnterTest, TheDungeonBuildsAndEndsTheLoadingAtOnce) {
    engine::Node* node = engine.CreateNode("Dungeon");
    auto* dungeon = node->AddComponent<VODAdiv::DungeonEnter>();
    EXPECT_EQ(Calls(), "");
    engine.Step(1.0 / 30);
    EXPECT_EQ(Calls(), "dungeon:0 endLoading");

    // Starts from 50 percent and step 7 so that any change would show. Another map's finish and a
    // reload of map 4 change nothing; the finish of map 4 itself resets to 0 percent and step 1.
    levels->SetToProgress(50, 0.01f, 7);
    dungeon->onSceneInitFinish(2);
    dungeon->onSceneReLoading(4);
    EXPECT_EQ(levels->toPercent, 50);
    dungeon->onSceneInitFinish(4);
    EXPECT_EQ(levels->toPercent, 0);
    EXPECT_EQ(levels->m_step, 1);
}

// Checks that the methods and the limit can be reached from Lua through the component's pointer.
TEST_F(BattlefieldEnterTest, ScriptsDriveTheSteppedPath) {
    BattlefieldEnter* enter = Enter();
    // PushPointer leaves the value on the Lua stack and lua_setglobal pops it under the name, so
    // the two must stay together. The script's `enter` must not be used once the scene node is
    // gone.
    lua::detail::PushPointer(L().L(), enter);
    lua_setglobal(L().L(), "enter");
    // No frame has run, so the record holds just the calls of step 3, which shows that this step
    // does not require steps 1 and 2 before it.
    Run("enter:onLoadingStep(2, 3) enter:SetLoadingProgress(2) limit = enter.poolWaitTimeLimit");
    EXPECT_EQ(Calls(), "endLoading view:0");
    EXPECT_EQ(levels->toPercent, 75);
    EXPECT_EQ(Eval("limit").number(), 30);
}

}  // namespace
