/*
 * Answers sorting-layer ids for the battle's eight named layers. Each public accessor passes its
 * slot to one shared lookup, which keeps the ids in function-local statics and compares a saved
 * copy of the layer list with the current one before trusting them.
 */
#include "battle/tzr_battle_const.h"

#include <array>
#include <string>
#include <vector>

namespace VODAdiv {
namespace {

// The order must match kLayerNames, because a slot is used directly as an index into the names and
// the ids.
enum LayerSlot { kBattleMap, kBattleBar, kBattleEffect, kUiBackground, kUiBase, kUiPopup, kUiTop, kUiDebug };

constexpr std::array<std::string_view, 8> kLayerNames = {
    "Battle_Map", "Battle_Bar", "Battle_Effect", "UI_Background", "UI_Base", "UI_Popup", "UI_Top", "UI_Debug",
};

// The ids for the application's current sorting layers, rebuilt when those change.
int LayerId(LayerSlot slot) {
    static std::vector<std::string> seen;
    static std::array<int, kLayerNames.size()> ids{};
    static bool built = false;
    const std::vector<std::string>& layers = engine::SortingLayer::layers();
    // The flag is needed because an empty layer list equals the initially empty copy, and the ids
    // would then stay 0.
    if (!built || seen != layers) {
        for (size_t i = 0; i < kLayerNames.size(); ++i)
            ids[i] = engine::SortingLayer::NameToID(kLayerNames[i]);
        seen = layers;
        built = true;
    }
    return ids[slot];
}

}  // namespace

int TZRBattleConst::SortingLayer_Battle_Map() {
    return LayerId(kBattleMap);
}
int TZRBattleConst::SortingLayer_Battle_Bar() {
    return LayerId(kBattleBar);
}
int TZRBattleConst::SortingLayer_Battle_Effect() {
    return LayerId(kBattleEffect);
}
int TZRBattleConst::SortingLayer_UI_Background() {
    return LayerId(kUiBackground);
}
int TZRBattleConst::SortingLayer_UI_Base() {
    return LayerId(kUiBase);
}
int TZRBattleConst::SortingLayer_UI_Popup() {
    return LayerId(kUiPopup);
}
int TZRBattleConst::SortingLayer_UI_Top() {
    return LayerId(kUiTop);
}
int TZRBattleConst::SortingLayer_UI_Debug() {
    return LayerId(kUiDebug);
}

}  // namespace VODAdiv
