#pragma once
// The battle classes for the scripts. Library gamehost_battle_lua, so the battle library links no Lua.
//   TweenUtils (global table): TweenFloat, TweenVector2, TweenVector3, StopTween, KillTween, TurnCard,
//   SetEase, OnComplete, SetDelay, SetLoops, SetTarget, SetKilledIsComplate; tweens are UI.Tweener values.
//   VODAdiv.BattleData.ReadSkillInfo(dataAsset): a skill timeline (SO_SkillInfo) as a Lua table.
//   The battle objects, the entry components, the battle camera and the line effects (below).
namespace lua {
class State;
}

namespace host {

// Binds every battle class in `state`. Main thread only.
void RegisterBattleBindings(lua::State& state);

// The tween helpers and the battle data readers (parts of RegisterBattleBindings).
void RegisterBattleTweenBindings(lua::State& state);
void RegisterBattleDataBindings(lua::State& state);

// The battle objects, the entry components, the battle camera and the line effects: BattlePrefabResInfo,
// BattleObjectManager, BattlefieldEnter, VODAdiv.DungeonEnter, MainUIEnter, BattleCameraManager,
// UVChainLightning, BeizerLine, and the Node methods that reach the components.
void RegisterBattleObjects(lua::State& state);

}  // namespace host
