#pragma once
// The entry components of the battle, dungeon and main-city scenes: they hand over from the loading
// screen to the scripts once the scene switcher has loaded their scene.
//
// BattlefieldEnter ("ScBattle") runs the battle loading sequence when it starts: the scripts'
// BattleEnterLogic.InitBattleFormationData(""), the battle pools (end of frame), InitBattleHero("") (end
// of the next frame), then a wait frame by frame until every battle pool has loaded, ShowBattleView()
// and the end of the loading screen. The wait has a time limit (`poolWaitTimeLimit`, real seconds):
// when it passes, the error is logged, the scripts hear BattleEnterLogic.OnBattleLoadTimeout(names) with
// the pools still loading, and the loading screen ends without the battle view. Every step is logged
// as a warning with the wall-clock time. Leaving the battle scene ends the battle's deliveries that are
// still waiting for a pool.
//
// The stepped path (onLoadingStep and the two scene notices) is a public entry point for the scene or
// the scripts; nothing in the host calls it. Main thread only.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace host {

class BattleObjectManager;
class LoadingScreen;

class BattlefieldEnter : public engine::Component {
  public:
    static constexpr int kBattleMapID = 2;
    static constexpr float kDefaultPoolWaitTimeLimit = 30;
    static constexpr std::string_view kInitBattleFormationData = "BattleEnterLogic.InitBattleFormationData";
    static constexpr std::string_view kInitBattleHero = "BattleEnterLogic.InitBattleHero";
    static constexpr std::string_view kShowBattleView = "BattleEnterLogic.ShowBattleView";
    static constexpr std::string_view kOnBattleLoadTimeout = "BattleEnterLogic.OnBattleLoadTimeout";

    // Real seconds the sequence waits for the battle pools (a setting of the scene object).
    float poolWaitTimeLimit = kDefaultPoolWaitTimeLimit;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void onLoadingStep(int mapID, int step);
    void onSceneInitFinish(int mapID);
    void onSceneReLoading(int mapID);
    // Step 1: 30 %, step 2: 75 %, any other: 100 %, each in 0.01 s.
    void SetLoadingProgress(int step);

    BattleObjectManager* battleObjectManager() const;
    LoadingScreen* levelManager() const;

  private:
    engine::Routine LoadingSequence();
    engine::Routine FormationStep();
    engine::Routine HeroStep();
    void EndLoading();
    void TimeOut();

    engine::Handle<BattleObjectManager> m_BattleObjectManager;
    engine::Handle<LoadingScreen> m_levelManager;
};

}  // namespace host

namespace VODAdiv {

// DungeonEnter ("ScDungeon"): when it starts, DungeonMgr.CreateDungeon() and the end of the loading screen
// at once.
class DungeonEnter : public engine::Component {
  public:
    static constexpr int kDungeonMapID = 4;
    static constexpr std::string_view kCreateDungeon = "DungeonMgr.CreateDungeon";

    void Start() override { onLoadingStep(); }
    void onLoadingStep();
    // For map 4: the bar's target goes back to 0 % (step 1).
    void onSceneInitFinish(int mapID);
    void onSceneReLoading(int /*mapID*/) {}

  private:
    engine::Handle<host::LoadingScreen> m_levelManager;
};

}  // namespace VODAdiv

namespace host {

// MainUIEnter ("ScMainUI"): the main city's entry point; it does no work of its own.
class MainUIEnter : public engine::Component {};

}  // namespace host
