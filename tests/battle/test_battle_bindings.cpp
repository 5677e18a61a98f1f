// The battle camera, the line effects and the dungeon's entry as the scripts reach them: through the Node
// methods, their fields and their operations.
#include <gtest/gtest.h>

#include "battle/battle_camera_manager.h"
#include "battle/battlefield_enter.h"
#include "battle/beizer_line.h"
#include "battle/uv_chain_lightning.h"
#include "battle_fixture.h"
#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "lua/class_binder.h"

namespace {

// The engine's classes are bound by the executable; the two these tests read are bound here.
class BattleBindingsTest : public battle_test::BattleTest {
  protected:
    // The base SetUp must run first: L() reaches through the Lua manager that it creates.
    void SetUp() override {
        BattleTest::SetUp();
        lua::Class<engine::Camera>(L(), "", "Camera").Base<engine::Component>();
        lua::Class<engine::LineRenderer>(L(), "", "LineRenderer").Base<engine::Component>();
    }
    // lua_setglobal pops the value just pushed, so the Lua stack is left as it was. Lua receives a
    // pointer to the node, which the engine created.
    void Publish(const char* name, engine::Node* node) {
        lua::detail::PushPointer(L().L(), node);
        lua_setglobal(L().L(), name);
    }
};

TEST_F(BattleBindingsTest, ScriptsShakeTheCameraRig) {
    engine::Node* rig = engine.CreateNode("CameraRig");
    auto* camera = rig->AddComponent<engine::Camera>();
    auto* shaker = rig->AddComponent<host::BattleCameraManager>();
    Publish("rig", rig);
    // The defaults are copied into a table before ShakeTime is overwritten; read afterwards, the
    // first would be 0.25 instead of 0.5.
    Run(R"lua(
        local shaker = rig:GetBattleCameraManager()
        defaults = {shaker.ShakeTime, shaker.ShakeAmount, shaker.ShakeSpeed}
        shaker.ShakeTime = 0.25
        shaker:CameraShake(shaker.ShakeTime, 2, 0.5)
        shaking = shaker.isShaking
        running = shaker.shakeCor ~= 0
        noCamera = shaker.camera == nil
    )lua");
    EXPECT_EQ(Eval("table.concat(defaults, ' ')").string(), "0.5 1 1");
    EXPECT_TRUE(Eval("shaking").truthy());
    EXPECT_TRUE(Eval("running").truthy());
    EXPECT_TRUE(Eval("noCamera").truthy());
    EXPECT_EQ(shaker->ShakeTime, 0.25f);
    // Set from C++ and read again through Lua, this shows that the script sees the live field and
    // not a copy taken when the component was fetched.
    shaker->camera = camera;
    EXPECT_FALSE(Eval("rig:GetBattleCameraManager().camera == nil").truthy());
    // Three steps of 0.125 s make 0.375 s, which is past the 0.25 s shake.
    for (int i = 0; i < 3; ++i) engine.Step(0.125);
    EXPECT_FALSE(Eval("rig:GetBattleCameraManager().isShaking").truthy());
}

TEST_F(BattleBindingsTest, ScriptsSetUpLineEffects) {
    engine::Node* effect = engine.CreateNode("Lightning");
    effect->AddComponent<engine::LineRenderer>();
    engine::Node* anchor = engine.CreateNode("Anchor");
    // The expected end point comes from here: the anchor's height of 4 plus the script's
    // yOffset_End of 1 gives y = 5.
    anchor->localPosition = {0, 4, 0};
    Publish("effect", effect);
    Publish("anchor", anchor);
    Run(R"lua(
        local lightning = effect:AddUVChainLightning()
        lightning.target = anchor
        lightning.yOffset_End = 1
        same = effect:GetUVChainLightning() == lightning
        local bezier = effect:AddBeizerLine()
        bezier._detail = 7
        bezier._hight = 3
        bezier.offsetXSpeed = 0.5
        hasLine = bezier._lineRender ~= nil
    )lua");
    EXPECT_TRUE(Eval("same").truthy());
    EXPECT_TRUE(Eval("hasLine").truthy());
    // The point counts and the end point are read after a frame has run with the script's values.
    // The bezier line then has 7 points, the _detail set above, while the lightning has 100
    // without the script setting a count.
    engine.Step(1.0 / 30);
    auto* lightning = effect->GetComponent<host::UVChainLightning>();
    EXPECT_EQ(lightning->EndPoint(), (engine::Vector3{0, 5, 0}));
    EXPECT_EQ(Eval("effect:GetUVChainLightning().pointCount").integer(), 100);
    EXPECT_EQ(Eval("effect:GetBeizerLine().pointCount").integer(), 7);
    EXPECT_EQ(effect->GetComponent<host::BeizerLine>()->_hight, 3);
}

TEST_F(BattleBindingsTest, ScriptsReachTheDungeonEntry) {
    // Plain Lua tables take the place of the game's script managers. Each function appends its
    // name to calls, so the joined string checks both that the two ran once and in which order.
    Run(R"lua(
        calls = {}
        DungeonMgr = {CreateDungeon = function() calls[#calls + 1] = "dungeon" end}
        SceneManager = {EndLoadingHandler = function() calls[#calls + 1] = "endLoading" end}
    )lua");
    engine::Node* node = engine.CreateNode("Dungeon");
    auto* dungeon = node->AddComponent<VODAdiv::DungeonEnter>();
    // Publish takes only nodes, so the component is pushed and named by hand.
    lua::detail::PushPointer(L().L(), dungeon);
    lua_setglobal(L().L(), "dungeon");
    Run("dungeon:onLoadingStep() dungeon:onSceneInitFinish(4)");
    EXPECT_EQ(Eval("table.concat(calls, ' ')").string(), "dungeon endLoading");
    EXPECT_EQ(levels->toPercent, 0);
    EXPECT_TRUE(Eval("VODAdiv.DungeonEnter ~= nil and MainUIEnter ~= nil").truthy());
}

}  // namespace
