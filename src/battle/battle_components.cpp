/*
 * Ties component types to the names by which the engine's registry knows them, and for two of the
 * types also ties field names to member pointers.
 */
#include "battle/battle_components.h"

#include "battle/editor_copy_map_config.h"
#include "battle/my_tile_map.h"
#include "battle/node_behavior.h"
#include "battle/skill_editor_view.h"
#include "engine/component_registry.h"

namespace host {

void RegisterBattleToolComponents() {
    using Kvo::Editor::MyTileMap;
    // The strings repeat the member names exactly, spellings such as flootHeight and scVaule
    // included; data that uses a key depends on the string, not on the member's name.
    engine::ComponentRegistry::Register<MyTileMap>("MyTileMap")
        .Field("xWidth", &MyTileMap::xWidth)
        .Field("zHeight", &MyTileMap::zHeight)
        .Field("gridScale", &MyTileMap::gridScale)
        .Field("flootHeight", &MyTileMap::flootHeight)
        .Field("scVaule", &MyTileMap::scVaule)
        .Field("isDrawGrid", &MyTileMap::isDrawGrid)
        .Field("isDrawTips", &MyTileMap::isDrawTips);
    // Registered by name alone, with no fields listed.
    engine::ComponentRegistry::Register<Kvo::Editor::NodeBehavior>("NodeBehavior");
    engine::ComponentRegistry::Register<EditorCopyMapConfig>("EditorCopyMapConfig")
        .Field("场景名称", &EditorCopyMapConfig::场景名称)
        .Field("单元格宽度", &EditorCopyMapConfig::单元格宽度)
        .Field("地图格子行数", &EditorCopyMapConfig::地图格子行数)
        .Field("地图格子列数", &EditorCopyMapConfig::地图格子列数)
        .Field("纹理贴图的名称", &EditorCopyMapConfig::纹理贴图的名称)
        .Field("地下城层数", &EditorCopyMapConfig::地下城层数);
    engine::ComponentRegistry::Register<SkillEditorView>("SkillEditorView");
}

}  // namespace host
