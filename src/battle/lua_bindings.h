#pragma once
// The battle presentation classes for the scripts.
namespace lua {
class State;
}

namespace host {

// Binds every battle class in `state`. Main thread only.
void RegisterBattleBindings(lua::State& state);

// The battle objects, the entry components, the battle camera and the line effects: BattlePrefabResInfo,
// BattleObjectManager, BattlefieldEnter, VODAdiv.DungeonEnter, MainUIEnter, BattleCameraManager,
// UVChainLightning, BeizerLine, and the Node methods that reach the components.
void RegisterBattleObjects(lua::State& state);

}  // namespace host
