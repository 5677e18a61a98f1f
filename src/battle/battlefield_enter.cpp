/*
 * Hands a loaded battle or dungeon scene over to the Lua scripts and then ends the loading screen.
 * For the battle, Awake obtains the two managers and Start launches one coroutine that alternates
 * script calls, pool creation and frame waits. A second path does similar work in numbered steps,
 * where each coroutine finishes by setting the progress for the following step number. The
 * managers are held through handles and tested at the point of use, since the coroutines stretch
 * over several frames.
 */
#include "battle/battlefield_enter.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "battle/battle_object_manager.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/time.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "framework/loading_screen.h"
#include "luahost/lua_manager.h"

namespace {

// A missing Lua manager or function is no call.
template <class... Args>
void CallLua(std::string_view function, Args&&... args) {
    // The manager is looked up on each call instead of being cached. The caller gets no result
    // back, so it cannot tell a skipped call from one that ran.
    if (auto* lua = host::AppFacade::Instance().GetManager<host::LuaManager>(host::ManagerName::Lua))
        lua->CallFunction(function, std::forward<Args>(args)...);
}

// The scene switcher's loading screen; the start-up command registers it before any scene starts.
host::LoadingScreen* RegisteredLevels() {
    return host::AppFacade::Instance().GetManager<host::LoadingScreen>(host::ManagerName::Level);
}

}  // namespace

namespace host {
namespace {

// "HH:MM:SS.mmm" of the local wall-clock time.
std::string BattleTimeStamp() {
    // Seconds and milliseconds both come from this one reading, so they belong to the same moment.
    // The remainder by 1000 keeps the part below a second: 5250 ms gives 250.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // The text takes 12 characters and a terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

void LogStep(std::string_view prefix) {
    engine::EngineLog::Warning(std::string(prefix) + BattleTimeStamp());
}

// The comma goes in only once something has been joined: "a" and "b" give "a,b", and an empty list
// gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

}  // namespace

void BattlefieldEnter::Awake() {
    m_BattleObjectManager =
        AppFacade::Instance().AddManager<BattleObjectManager>(ManagerName::BattleObjectManager);
    m_levelManager = RegisteredLevels();
}

BattleObjectManager* BattlefieldEnter::battleObjectManager() const {
    return m_BattleObjectManager.Get();
}

LoadingScreen* BattlefieldEnter::levelManager() const {
    return m_levelManager.Get();
}

void BattlefieldEnter::Start() {
    LogStep("start curTimedata = ");
    StartRoutine(LoadingSequence());
}

// The battle ends with its scene: nothing waits for a pool of it any more.
void BattlefieldEnter::OnDestroy() {
    if (BattleObjectManager* battle = battleObjectManager()) battle->DropPendingDeliveries();
}

engine::Routine BattlefieldEnter::LoadingSequence() {
    CallLua(kInitBattleFormationData, std::string());
    co_await engine::EndOfFrame();
    if (BattleObjectManager* battle = battleObjectManager()) battle->CreateAllBattlePool();
    co_await engine::EndOfFrame();
    CallLua(kInitBattleHero, std::string());
    // The deadline is fixed once, after InitBattleHero has been called, so changing
    // poolWaitTimeLimit later does not move it. A wait that starts at 12 s with a limit of 30 ends
    // at 42 s.
    const double deadline = engine::Time::realtimeSinceStartup() + poolWaitTimeLimit;
    // Completion is tested before the deadline, so pools that finish in the very frame the limit
    // passes still count as loaded. The loop also ends if the manager has gone away.
    while (battleObjectManager() && !battleObjectManager()->BattlePoolIsCompleted()) {
        if (engine::Time::realtimeSinceStartup() >= deadline) {
            // TimeOut ends the loading screen itself, and leaving here keeps ShowBattleView from
            // being called after a timeout.
            TimeOut();
            co_return;
        }
        co_await engine::NextFrame();
    }
    CallLua(kShowBattleView);
    EndLoading();
}

void BattlefieldEnter::TimeOut() {
    // Uses the manager without a null test. The caller's loop condition has just found it, and no
    // suspension lies between that test and this call.
    const std::string names = JoinNames(battleObjectManager()->LoadingPoolNames());
    char limit[32];
    // %g drops trailing zeros, so the default limit is logged as "30" and a limit of 2.5 as "2.5".
    std::snprintf(limit, sizeof limit, "%g", static_cast<double>(poolWaitTimeLimit));
    engine::EngineLog::Error("BattlefieldEnter: battle pools not loaded after " + std::string(limit) +
                             " s: " + names);
    CallLua(kOnBattleLoadTimeout, names);
    EndLoading();
}

void BattlefieldEnter::EndLoading() {
    if (LoadingScreen* levels = levelManager()) levels->UnDoLoading();
}

// ------------------------------------------------------------------------------------ stepped path

void BattlefieldEnter::onLoadingStep(int mapID, int step) {
    if (mapID != kBattleMapID) return;
    switch (step) {
        case 1:
            LogStep("step == 1 start curTimedata = ");
            // The routine waits for the end of the frame, so the "end" entry below marks that the
            // step was launched, not that its work is finished.
            StartRoutine(FormationStep());
            LogStep("step == 1 end curTimedata = ");
            break;
        case 2:
            // From here on the log labels run one ahead of the step number: step 2 is logged as 3,
            // and step 3 as 4.
            LogStep("step == 3 start curTimedata = ");
            StartRoutine(HeroStep());
            LogStep("step == 3 end curTimedata = ");
            break;
        case 3:
            LogStep("step == 4 start curTimedata = ");
            // The loading screen ends before the battle view is shown, the reverse of the order in
            // LoadingSequence.
            EndLoading();
            CallLua(kShowBattleView);
            LogStep("all 4 end curTimedata = ");
            break;
        default:
            break;
    }
}

engine::Routine BattlefieldEnter::FormationStep() {
    CallLua(kInitBattleFormationData, std::string());
    // Pools are created in the same frame as the script call, and this path does not wait for them
    // to finish loading.
    if (BattleObjectManager* battle = battleObjectManager()) battle->CreateAllBattlePool();
    co_await engine::EndOfFrame();
    // Sets the bar's target to 75 % and passes on step 2, the number under which onLoadingStep
    // starts HeroStep.
    SetLoadingProgress(2);
}

engine::Routine BattlefieldEnter::HeroStep() {
    CallLua(kInitBattleHero, std::string());
    co_await engine::EndOfFrame();
    SetLoadingProgress(3);
}

void BattlefieldEnter::onSceneInitFinish(int mapID) {
    if (mapID == kBattleMapID) LogStep("sonSceneInitFinish  curTimedata = ");
}

void BattlefieldEnter::onSceneReLoading(int mapID) {
    if (mapID == kBattleMapID) SetLoadingProgress(1);
}

void BattlefieldEnter::SetLoadingProgress(int step) {
    const float percent = step == 1 ? 30.0f : step == 2 ? 75.0f : 100.0f;
    if (LoadingScreen* levels = levelManager()) levels->SetToProgress(percent, 0.01f, step);
}

}  // namespace host

namespace VODAdiv {

void DungeonEnter::onLoadingStep() {
    // Looked up here and again in onSceneInitFinish, because this class has no Awake that sets the
    // handle. Either method therefore works whichever is called first.
    m_levelManager = RegisteredLevels();
    CallLua(kCreateDungeon);
    if (host::LoadingScreen* levels = m_levelManager.Get()) levels->UnDoLoading();
}

void DungeonEnter::onSceneInitFinish(int mapID) {
    if (mapID != kDungeonMapID) return;
    m_levelManager = RegisteredLevels();
    if (host::LoadingScreen* levels = m_levelManager.Get()) levels->SetToProgress(0, 0.01f, 1);
}

}  // namespace VODAdiv
