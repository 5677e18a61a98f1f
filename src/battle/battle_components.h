#pragma once
// Registers the battle's scene components by name (the editing tools: MyTileMap, NodeBehavior,
// EditorCopyMapConfig, SkillEditorView), so scenes and node templates can carry them.
namespace host {

void RegisterBattleToolComponents();

}  // namespace host
