#pragma once
// The battle's numbers, colours, layers and waits: the shared vocabulary of battle code on this host.
// No host operation reads them and they are not bound for the scripts.
//
// The waits are small shared objects that any routine can co_await (each co_await waits afresh); the
// animator hashes are computed once when the program starts; the sorting-layer ids are looked up on
// first use and again only when the application's sorting layers change.
#include <cstdint>
#include <string_view>

#include "battle/wait_for_touch_screen.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/sorting_layers.h"

namespace VODAdiv {

// A wait of a fixed number of seconds of game time, shareable: co_await starts a new wait each time.
struct GameTimeWait {
    double seconds = 0;
    engine::WaitForSeconds operator co_await() const { return engine::WaitForSeconds(seconds); }
};

class TZRBattleConst {
  public:
    static constexpr std::string_view GameName = "VODAdiv";

    static constexpr float Map_GridWidth = 2.75f;
    static constexpr float Map_GridHight = 2.75f;
    static constexpr float Map_GridOffsetY = 1.86f;
    static constexpr float Map_GridOffsetX = 0;
    static constexpr bool Map_FirstRowOffset = false;

    static constexpr int BattleFieldMaxActions = 999;
    static constexpr int WorldMapMaxTryTimes = 99;
    static constexpr int NavigationPassableMask = 16;
    static constexpr int BattlMapLayer = 9;
    static constexpr int OrderGapPerRow = 10;
    static constexpr int OrderIncrease_BattleUnit = 5;

    static constexpr std::string_view Tag_BattleCamera = "BattleCamera";
    static constexpr std::string_view Tag_UIViewRoot = "UIViewRoot";
    static constexpr std::string_view Tag_WorldRoot = "WorldRoot";

    static constexpr std::string_view STR_Unused = "UNUSED";
    static constexpr std::string_view STR_BG = "BG";
    static constexpr std::string_view STR_Grid = "Grid";
    static constexpr std::string_view STR_BattleUnit = "BattleUnit";
    static constexpr std::string_view STR_SkillBtn = "SkillBtn_";
    static constexpr std::string_view STR_ItemBtn = "ItemBtn_";
    static constexpr std::string_view Other_Clone_prefix = "(Clone)";
    static constexpr std::string_view Effect_HexFrame = "Effect_HexFrame";
    static constexpr std::string_view Effect_DamageLabel = "Effect_DamageLabel";

    static constexpr int EnergyRecoverPerRound = 10;
    static constexpr float BattleBehaviourChipMaxPoint = 100;
    static constexpr float MaxRageLevel = 100;
    static constexpr float MaxActionValue = 100;

    static constexpr GameTimeWait WaitForOneSecond{1.0};
    static constexpr GameTimeWait WaitForHalfSecond{0.5};
    static constexpr GameTimeWait WaitForDotOneSecond{0.1};
    static constexpr VODAdiv::WaitForTouchScreen WaitForTouchScreen{};

    static inline const int32_t HashACKey_NormalDamage = engine::StringToHash("NormalDamage");
    static inline const int32_t HashACKey_NormalMagicDamage = engine::StringToHash("NormalMagicDamage");
    static inline const int32_t HashACKey_CritDamage = engine::StringToHash("CritDamage");
    static inline const int32_t HashACKey_NormalHeal = engine::StringToHash("NormalHeal");

    // Ids of the sorting layers of those names; -1 while the application has no such layer.
    static int SortingLayer_Battle_Map();
    static int SortingLayer_Battle_Bar();
    static int SortingLayer_Battle_Effect();
    static int SortingLayer_UI_Background();
    static int SortingLayer_UI_Base();
    static int SortingLayer_UI_Popup();
    static int SortingLayer_UI_Top();
    static int SortingLayer_UI_Debug();

    static constexpr engine::Color Color_Transparent{0, 0, 0, 0};
    static constexpr engine::Color Color_Translucence{1, 1, 1, 0.5f};
    static constexpr engine::Color Color_Yellow{1, 1, 0, 1};
    static constexpr engine::Color Color_Cyan{0, 1, 0.8352941f, 1};
    static constexpr engine::Color Color_GreenApple{0.5647059f, 1, 0.003921569f, 1};
    static constexpr engine::Color Color_moveRange{0.57254905f, 1, 1, 1};
    static constexpr engine::Color Color_skillReleaseRange{1, 0.7882353f, 0.9607843f, 1};
    static constexpr engine::Color Color_skillEffectRange{1, 0.36078432f, 0.35686275f, 1};
    static constexpr engine::Color Color_battleUnitSelectable{0, 1, 0.4117647f, 1};
    static constexpr engine::Color Color_battleUnitAction{1, 0.60784316f, 0, 1};
    static constexpr engine::Color Color_labelWhite{1, 1, 1, 1};
    static constexpr engine::Color Color_labelRed{1, 0.20784314f, 0.101960786f, 1};
    static constexpr engine::Color Color_GridBuff_Atk{1, 0.20784314f, 0.101960786f, 1};
    static constexpr engine::Color Color_GridBuff_Def{0, 0.9607843f, 0.039215688f, 1};
    static constexpr engine::Color Color_GridBuff_Range{0.9607843f, 0.9607843f, 0.039215688f, 1};
};

}  // namespace VODAdiv
