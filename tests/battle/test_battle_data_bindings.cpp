// Skill timelines read by the scripts: VODAdiv.BattleData.ReadSkillInfo on a data asset.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "battle/battle_data_asset.h"
#include "engine/bundle_objects.h"
#include "lua/lua_test_util.h"
#include "lua/object_box.h"
#include "lua/state.h"
#include "support/log_capture.h"

namespace {

// Gives each test a Lua state of its own with the application's bindings registered. The log
// capture is declared before the state, so it is built first and destroyed last.
class BattleDataBindings : public ::testing::Test {
  protected:
    BattleDataBindings() { app::RegisterAllLuaBindings(state); }
    ~BattleDataBindings() override { state.Dispose(); }

    // Lua receives a pointer to the asset, so the tests keep the asset as a local while their
    // scripts read it.
    void SetGlobal(const char* name, const engine::DataAsset* asset) {
        lua::detail::PushPointer(state.L(), asset);
        lua_setglobal(state.L(), name);
    }
    // An expression that fails to evaluate gives a default Value, so the test fails on its
    // expectation and not on an empty optional.
    lua::Value Eval(const std::string& expression) {
        return lua_test::Eval(state, expression).value_or(lua::Value());
    }

    testing_support::LogCapture log;
    lua::State state;
};

TEST_F(BattleDataBindings, ScriptsReadATimelineWithItsDefaultsFilledIn) {
    const engine::DataAsset skill("Assets/ResSource/Skill/1001.asset", VODAdiv::BattleJson::parse(R"({
        "class": "SO_SkillInfo", "_skillid": 1001, "_aniName": "attack",
        "_damageEvents": [{"_delayTime": 0.5, "bind": 5, "_offset": [0, 1, 0]}],
        "_shakeEvents": [{"_shakeTime": 0.25}]})"));
    SetGlobal("asset", &skill);
    ASSERT_TRUE(state.DoString("skill, err = VODAdiv.BattleData.ReadSkillInfo(asset)"));
    EXPECT_TRUE(Eval("err == nil").truthy());
    EXPECT_EQ(Eval("skill._skillid").integer(), 1001);
    EXPECT_EQ(Eval("skill._aniName").string(), "attack");
    EXPECT_EQ(Eval("#skill._damageEvents").integer(), 1);
    EXPECT_EQ(Eval("skill._damageEvents[1].aniEventType").integer(), 3);  // EDamage
    EXPECT_EQ(Eval("skill._damageEvents[1].bind").integer(), 5);
    // Lua lists count from 1, so _offset[2] is the y of [0, 1, 0].
    EXPECT_EQ(Eval("skill._damageEvents[1]._offset[2]").number(), 1.0);
    // Members absent from the asset arrive as defaults, not as nil: an empty string here, and an
    // empty table for _effectEvents, whose length can be taken directly.
    EXPECT_EQ(Eval("skill._damageEvents[1]._hitEffectPath").string(), "");
    EXPECT_EQ(Eval("skill._shakeEvents[1]._shakeType").integer(), 1);
    EXPECT_EQ(Eval("#skill._effectEvents").integer(), 0);
}

TEST_F(BattleDataBindings, ABrokenTimelineGivesNilAndTheError) {
    const engine::DataAsset broken(
        "Assets/ResSource/Skill/9.asset",
        VODAdiv::BattleJson::parse(R"({"class": "SO_SkillInfo", "_aniTime": "long"})"));
    SetGlobal("asset", &broken);
    ASSERT_TRUE(state.DoString("skill, err = VODAdiv.BattleData.ReadSkillInfo(asset)"));
    EXPECT_TRUE(Eval("skill == nil").truthy());
    // ReadSkillInfo puts the asset's path in front of the member error, so a script can log it as
    // it is.
    EXPECT_EQ(Eval("err").string(), "Assets/ResSource/Skill/9.asset: _aniTime: expected a number");
}

// The written JSON must carry the class name too, because ReadBattleData refuses an asset without
// one. Vectors and enums are the members checked, as they change form on the way: a list of three
// numbers and integers.
TEST(SkillInfoToJson, ReadsBackAsTheSameTimeline) {
    VODAdiv::SO_SkillInfo skill;
    skill._skillid = 7;
    // Adds one event with default members, so the reader must also accept what the writer makes of
    // the untouched ones.
    skill._projectileEvents.resize(1);
    skill._projectileEvents[0]._endOffset = {1, 2, 3};
    skill._projectileEvents[0]._startBind = VODAdiv::ROLE_EFFECT_BIND::WeaponPoint;
    skill._cameraCtlrEvents.resize(1);
    skill._cameraCtlrEvents[0]._moveCurve = ui::Ease::SineOut;
    VODAdiv::SO_SkillInfo back;
    std::string error;
    ASSERT_TRUE(VODAdiv::ReadBattleData(VODAdiv::SkillInfoToJson(skill), back, error)) << error;
    EXPECT_EQ(back._skillid, 7);
    EXPECT_EQ(back._projectileEvents.at(0)._endOffset, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(back._projectileEvents.at(0)._startBind, VODAdiv::ROLE_EFFECT_BIND::WeaponPoint);
    EXPECT_EQ(back._cameraCtlrEvents.at(0)._moveCurve, ui::Ease::SineOut);
}

}  // namespace
