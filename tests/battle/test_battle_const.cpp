// The battle constants, the attachment point paths, the shared waits and the wait for a touch.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/bind_name.h"
#include "battle/common_string.h"
#include "battle/effect_name.h"
#include "battle/tzr_battle_const.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "ui/hit_test.h"

namespace {

using LuaFramework::EffectName;
using VODAdiv::BindName;
using VODAdiv::TZRBattleConst;

// An empty component, needed only because routines are started on a component.
struct Owner : engine::Component {};

// Numbers and flags are checked by static_assert, so a wrong one stops the build; the names below
// are compared when the test runs.
TEST(TZRBattleConst, NumbersAreTheBattlesOwn) {
    static_assert(TZRBattleConst::Map_GridWidth == 2.75f && TZRBattleConst::Map_GridHight == 2.75f);
    static_assert(TZRBattleConst::Map_GridOffsetY == 1.86f && TZRBattleConst::Map_GridOffsetX == 0);
    static_assert(!TZRBattleConst::Map_FirstRowOffset);
    static_assert(TZRBattleConst::BattleFieldMaxActions == 999 && TZRBattleConst::WorldMapMaxTryTimes == 99);
    static_assert(TZRBattleConst::NavigationPassableMask == 16 && TZRBattleConst::BattlMapLayer == 9);
    static_assert(TZRBattleConst::Other_Clone_prefix == LuaFramework::CommonString::Clone_Name);
    EXPECT_EQ(TZRBattleConst::GameName, "VODAdiv");
    EXPECT_EQ(TZRBattleConst::STR_SkillBtn, "SkillBtn_");
    EXPECT_EQ(LuaFramework::CommonString::EmbattleFrame_Name, "embattleFrame_");
}

TEST(TZRBattleConst, ColoursMatchTheirEightBitValues) {
    struct Case {
        engine::Color color;
        int r, g, b, a;
    };
    const Case cases[] = {
        {TZRBattleConst::Color_Cyan, 0, 255, 213, 255},
        {TZRBattleConst::Color_GreenApple, 144, 255, 1, 255},
        {TZRBattleConst::Color_skillEffectRange, 255, 92, 91, 255},
        {TZRBattleConst::Color_labelRed, 255, 53, 26, 255},
        {TZRBattleConst::Color_GridBuff_Range, 245, 245, 10, 255},
        {TZRBattleConst::Color_Translucence, 255, 255, 255, 128},
        {TZRBattleConst::Color_Transparent, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Rounding absorbs the float error of channels stored as fractions. It also settles
        // halves: an alpha of 0.5 gives 127.5, which lround takes to 128.
        EXPECT_EQ(std::lround(c.color.r * 255), c.r);
        EXPECT_EQ(std::lround(c.color.g * 255), c.g);
        EXPECT_EQ(std::lround(c.color.b * 255), c.b);
        EXPECT_EQ(std::lround(c.color.a * 255), c.a);
    }
}

// The two tables look alike but are not interchangeable: for WeaponRight the effect path goes one
// node deeper, to Weapon_Bind, and for WeaponPoint it names a different node altogether.
TEST(BindName, EffectPathsDifferOnlyAtTheWeapons) {
    struct Case {
        std::string_view bind, effect;
    };
    const Case same[] = {
        {BindName::Particle_View_Foot, EffectName::Particle_View_Foot},
        {BindName::Particle_View_Hit, EffectName::Particle_View_Hit},
        {BindName::Particle_View_FXweaponRight, EffectName::Particle_View_FXweaponRight},
    };
    for (const Case& c : same) EXPECT_EQ(c.bind, c.effect);
    EXPECT_EQ(BindName::Particle_View_WeaponRight, "Bip/Particle_View/WeaponRight_Bind");
    EXPECT_EQ(EffectName::Particle_View_WeaponRight, "Bip/Particle_View/WeaponRight_Bind/Weapon_Bind");
    EXPECT_EQ(BindName::Particle_View_WeaponPoint, "Bip/Particle_View/WeaponPoint");
    EXPECT_EQ(EffectName::Particle_View_WeaponPoint, "Bip/Particle_View/FX_fireball_Bind");
    EXPECT_EQ(BindName::Particle_View_Blood, "Bip/Particle_View/Blood_Bind");
}

// The constants must equal what the engine computes from the names, or a look-up by hash would
// miss. The last check rules out a hash that gives the same value for different names.
TEST(TZRBattleConst, AnimatorHashesAreTheEnginesHashesOfTheNames) {
    EXPECT_EQ(TZRBattleConst::HashACKey_NormalDamage, engine::StringToHash("NormalDamage"));
    EXPECT_EQ(TZRBattleConst::HashACKey_NormalMagicDamage, engine::StringToHash("NormalMagicDamage"));
    EXPECT_EQ(TZRBattleConst::HashACKey_CritDamage, engine::StringToHash("CritDamage"));
    EXPECT_EQ(TZRBattleConst::HashACKey_NormalHeal, engine::StringToHash("NormalHeal"));
    EXPECT_NE(TZRBattleConst::HashACKey_NormalDamage, TZRBattleConst::HashACKey_CritDamage);
}

TEST(TZRBattleConst, SortingLayerIdsFollowTheApplicationsLayers) {
    engine::SortingLayer::SetLayers({"Battle_Map", "Battle_Effect", "UI_Base"});
    // Ids follow the position in the list, counted from 1; a name that is not in the list gives
    // -1.
    EXPECT_EQ(TZRBattleConst::SortingLayer_Battle_Map(), 1);  // "Default" is 0
    EXPECT_EQ(TZRBattleConst::SortingLayer_Battle_Effect(), 2);
    EXPECT_EQ(TZRBattleConst::SortingLayer_UI_Base(), 3);
    EXPECT_EQ(TZRBattleConst::SortingLayer_UI_Debug(), -1);
    // Layers read later (another package) are seen, not the ids of the first look-up.
    engine::SortingLayer::SetLayers({"UI_Debug", "Battle_Map"});
    // Battle_Map moves from 1 to 2 and UI_Base drops to -1, which an id cached at the first call
    // would not show.
    EXPECT_EQ(TZRBattleConst::SortingLayer_UI_Debug(), 1);
    EXPECT_EQ(TZRBattleConst::SortingLayer_Battle_Map(), 2);
    EXPECT_EQ(TZRBattleConst::SortingLayer_UI_Base(), -1);
    // The layer list is shared by the whole process, so it is emptied again for the tests that
    // follow.
    engine::SortingLayer::SetLayers({});
}

// The routine keeps references, not copies, so the wait and the vector must both outlive its last
// resume. Awaiting the same object twice is the point: a wait that remembered its first deadline
// would resume the second time too early.
engine::Routine WaitTwice(const VODAdiv::GameTimeWait& wait, std::vector<double>& resumedAt) {
    co_await wait;
    resumedAt.push_back(engine::Time::time());
    co_await wait;
    resumedAt.push_back(engine::Time::time());
}

TEST(TZRBattleConst, SharedWaitsWaitAfreshAtEachUse) {
    engine::Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    std::vector<double> a, b;
    owner->StartRoutine(WaitTwice(TZRBattleConst::WaitForHalfSecond, a));
    owner->StartRoutine(WaitTwice(TZRBattleConst::WaitForHalfSecond, b));
    // Twelve steps reach 1.2 s, enough for both waits of half a second. A routine resumes only on
    // a step, so the tolerance of 0.11 allows for being one step of 0.1 s late.
    for (int i = 0; i < 12; ++i) e.Step(0.1);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NEAR(a[0], 0.5, 0.11);
    EXPECT_NEAR(a[1], 1.0, 0.11);
    // Both routines await one shared constant, and equal times show that neither disturbs the
    // other.
    EXPECT_EQ(a, b);
}

engine::Routine WaitForTouch(int& resumed) {
    co_await TZRBattleConst::WaitForTouchScreen;
    ++resumed;
    co_await TZRBattleConst::WaitForTouchScreen;
    ++resumed;
}

TEST(WaitForTouchScreen, ResumesOnTheNextPressAfterTheWaitBegan) {
    engine::Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    ui::PointerInput pointer;
    pointer.Press({1, 1});  // before the wait: does not count
    int first = 0, second = 0;
    owner->StartRoutine(WaitForTouch(first));
    owner->StartRoutine(WaitForTouch(second));
    // Three seconds without a new press resume nothing, so the wait has no timeout and does not
    // count the earlier press.
    for (int i = 0; i < 30; ++i) e.Step(0.1);
    EXPECT_EQ(first, 0);
    pointer.Press({5, 5});  // one press resumes every routine that waits
    e.Step(0.1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // The press that ended the first wait is still the latest one here. A wait that only asked
    // whether a press had ever happened would run straight through and make this 2.
    e.Step(0.1);
    EXPECT_EQ(first, 1);  // the next wait needs a press of its own
    // Recording a press directly on the engine's input resumes the wait as well, without a
    // PointerInput.
    engine::Input::RecordPress();
    e.Step(0.1);
    EXPECT_EQ(first, 2);
}

// With no press ever coming, the routine is still suspended when the quit is requested. The engine
// must quit on the next step all the same, and must not resume the routine to get there.
TEST(WaitForTouchScreen, HeadlessItNeverHoldsUpAQuit) {
    engine::Engine e;
    auto* owner = e.CreateNode("n")->AddComponent<Owner>();
    int resumed = 0;
    owner->StartRoutine(WaitForTouch(resumed));
    e.Step(0.1);
    e.RequestQuit();
    e.Step(0.1);
    EXPECT_TRUE(e.hasQuit());
    EXPECT_EQ(resumed, 0);
}

}  // namespace
