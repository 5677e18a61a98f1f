#pragma once
// The start-up classes for the scripts: AppConst, SceneName, GameManager, UrlManager, StrataInfo,
// LevelManager, and the global manager accessors GetUrlManager, GetLevelManager, GetSoundManager,
// GetObjectPoolManager, GetBattleObjectManager and GetAlarmClockManager.
namespace lua {
class State;
}

namespace host {

// Binds the classes in `state`. Main thread only.
void RegisterStartupBindings(lua::State& state);

}  // namespace host
