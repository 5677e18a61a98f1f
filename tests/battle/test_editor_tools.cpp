// The map and skill editing tools: the grid overlay as segments with its change listener, the map copy
// settings and node handle from scene JSON, the skill editor screen shell and the clipboard board.
#include <gtest/gtest.h>

#include "battle/battle_components.h"
#include "battle/editor_board.h"
#include "battle/editor_copy_map_config.h"
#include "battle/my_tile_map.h"
#include "battle/node_behavior.h"
#include "battle/skill_editor_view.h"
#include "engine/component_registry.h"
#include "ui/button.h"
#include "ui/ui_fixture.h"
#include "ui/window.h"

namespace {

using Kvo::Editor::GridSegment;
using Kvo::Editor::MyTileMap;

// Registers the editing components for each test, because those that build from scene JSON ask
// ComponentRegistry for them by name.
class EditorTools : public ui_test::UITest {
  protected:
    EditorTools() { host::RegisterBattleToolComponents(); }
};

// With 2 by 1 cells of size 3 the grid spans 6 along x and 3 along z. A lattice has 2 rows and 3
// columns, 5 segments, and there are two of them: one at flootHeight and one at height 0.
TEST_F(EditorTools, TileMapGridIsTwoLatticesOfSegments) {
    auto* map = engine.CreateNode("map")->AddComponent<MyTileMap>();
    map->xWidth = 2;
    map->zHeight = 1;
    map->gridScale = 3;
    map->flootHeight = 4;
    EXPECT_TRUE(map->GridLines().empty()) << "nothing to draw without isDrawGrid";
    map->isDrawGrid = true;
    const std::vector<GridSegment> lines = map->GridLines();
    ASSERT_EQ(lines.size(), 10u);  // per lattice: zHeight + 1 rows along x, xWidth + 1 columns along z
    struct Case {
        size_t index;
        engine::Vector3 from, to;
        engine::Color color;
    };
    // The order is part of the check: indexes 0 to 4 are the upper lattice, rows before columns,
    // and 5 to 9 repeat it on the ground. The samples take the ends of these ranges.
    const Case cases[] = {
        {0, {0, 4, 0}, {6, 4, 0}, MyTileMap::kUpperColor},
        {1, {0, 4, 3}, {6, 4, 3}, MyTileMap::kUpperColor},
        {2, {0, 4, 0}, {0, 4, 3}, MyTileMap::kUpperColor},
        {4, {6, 4, 0}, {6, 4, 3}, MyTileMap::kUpperColor},
        {5, {0, 0, 0}, {6, 0, 0}, MyTileMap::kGroundColor},
        {9, {6, 0, 0}, {6, 0, 3}, MyTileMap::kGroundColor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines[c.index].from, c.from) << c.index;
        EXPECT_EQ(lines[c.index].to, c.to) << c.index;
        EXPECT_EQ(lines[c.index].color, c.color) << c.index;
    }
    // Both are half a cell, 1.5 for a gridScale of 3, while xMax and zMax come to twice the cell
    // counts, 4 for 2 and 2 for 1.
    EXPECT_FLOAT_EQ(map->xStart(), 1.5f);
    EXPECT_FLOAT_EQ(map->moveDis(), 1.5f);
    EXPECT_EQ(map->xMax(), 4);
    EXPECT_EQ(map->zMax(), 2);
}

// DrawOverlay compares the grid settings with those it remembered at its last call. Several
// changes before one draw are reported once, and drawing again without a change reports nothing.
TEST_F(EditorTools, TileMapTellsItsListenerWhenTheGridChanged) {
    auto* map = engine.CreateNode("map")->AddComponent<MyTileMap>();
    int changes = 0;
    map->SetMapChangeListen([&] { ++changes; });
    map->DrawOverlay();
    EXPECT_EQ(changes, 0) << "all settings 0, as remembered at first";
    map->xWidth = 7;
    map->DrawOverlay();
    map->DrawOverlay();
    EXPECT_EQ(changes, 1);
    map->flootHeight = 1.5f;
    map->scVaule = 0.25f;  // not a grid setting
    map->DrawOverlay();
    EXPECT_EQ(changes, 2);
    // Passing nullptr removes the listener; a later change is then drawn without a call.
    map->SetMapChangeListen(nullptr);
    map->gridScale = 2;
    map->DrawOverlay();
    EXPECT_EQ(changes, 2);
}

// Values given in the JSON are found by field name, including the non-ASCII ones, and fields not
// named there keep their defaults. A renamed field would therefore no longer match the scene data.
TEST_F(EditorTools, SceneSettingsAndDefaults) {
    std::string error;
    auto config = engine::ComponentRegistry::Create("EditorCopyMapConfig",
                                                    {{"场景名称", "ScDungeon3"}, {"地下城层数", 3}}, error);
    ASSERT_TRUE(config) << error;
    const auto& c = static_cast<const host::EditorCopyMapConfig&>(*config);
    EXPECT_EQ(c.场景名称, "ScDungeon3");
    EXPECT_EQ(c.地下城层数, 3);
    EXPECT_FLOAT_EQ(c.单元格宽度, 26.0f);
    EXPECT_EQ(c.地图格子行数, 4);
    EXPECT_EQ(c.地图格子列数, 7);
    EXPECT_EQ(c.纹理贴图的名称, "bg");
    auto map = engine::ComponentRegistry::Create("MyTileMap", {{"xWidth", 5}, {"isDrawGrid", true}}, error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(static_cast<const MyTileMap&>(*map).xWidth, 5);
    EXPECT_FLOAT_EQ(static_cast<const MyTileMap&>(*map).scVaule, 0.5f);
}

// The component stores no position of its own. It reads and writes that of the node in `snaper`,
// and without one it reads as the zero vector and drops what is set.
TEST_F(EditorTools, NodeBehaviorMovesTheObjectItHolds) {
    auto* behavior = engine.CreateNode("painter")->AddComponent<Kvo::Editor::NodeBehavior>();
    EXPECT_EQ(behavior->PainterPosition(), (engine::Vector3{}));
    behavior->SetPainterPosition({1, 2, 3});  // nothing held: ignored
    engine::Node* held = engine.CreateNode("held");
    behavior->snaper = held;
    behavior->SetPainterPosition({1, 2, 3});
    EXPECT_EQ(held->position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(behavior->PainterPosition(), (engine::Vector3{1, 2, 3}));
}

// Follows the screen from its package to a click: the package is loaded from memory, the view
// opens its window on a step, and the save button writes one log line.
TEST_F(EditorTools, SkillEditorViewShowsItsScreenAndLogsTheSave) {
    ui_test::MemoryAssets assets;
    // The file is stored under the package path plus `_fui`, since AddPackage is given the path
    // without that ending.
    assets.files["Assets/UI/Battle_fui"] = R"({"name": "战斗界面", "components": [
        {"name": "技能编辑器", "size": [400, 300], "children": [{"type": "button", "name": "Btn_Save", "size": [80, 40]}]}]})";
    ASSERT_TRUE(ui::Package::AddPackage("Assets/UI/Battle", assets.Function()));
    // The root gets its size before the view is created; the window is later expected to be 1080
    // wide, the root's width and not the 400 of the component.
    ui::UIRoot::Instance().SetSize(1080, 1920);
    auto* view = engine.CreateNode("editor")->AddComponent<host::SkillEditorView>();
    Step(0.1);
    ASSERT_NE(view->uiPanel, nullptr);
    ASSERT_NE(view->window(), nullptr);
    EXPECT_TRUE(view->window()->isShowing());
    EXPECT_EQ(view->window()->width(), 1080);
    auto* save = view->uiPanel->GetChild<ui::Button>("Btn_Save");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->Click());
    EXPECT_EQ(log.Count("保存按钮"), 1);
}

// A missing package is not a crash: both pointers stay null, so callers have to test them.
// Packages are added through a static call, so this needs the one from the test above to be gone.
TEST_F(EditorTools, SkillEditorViewWithoutItsPackageShowsNothing) {
    auto* view = engine.CreateNode("editor")->AddComponent<host::SkillEditorView>();
    Step(0.1);
    EXPECT_EQ(view->uiPanel, nullptr);
    EXPECT_EQ(view->window(), nullptr);
}

// The text comes back unchanged, including its non-ASCII part, and setting an empty text replaces
// the old one instead of being ignored.
TEST_F(EditorTools, EditorBoardKeepsTheCopiedTextWithoutAWindow) {
    host::EditorBoard::SetText("技能 1001");
    EXPECT_EQ(host::EditorBoard::GetText(), "技能 1001");
    host::EditorBoard::SetText("");
    EXPECT_EQ(host::EditorBoard::GetText(), "");
}

}  // namespace
