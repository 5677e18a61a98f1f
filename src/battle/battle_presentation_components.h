#pragma once

namespace host {

// Registers the battle presentation components that scenes and templates name: "BattlefieldEnter",
// "DungeonEnter", "MainUIEnter", "BattleCameraManager", "UVChainLightning", "BeizerLine".
void RegisterBattlePresentationComponents();

}  // namespace host
