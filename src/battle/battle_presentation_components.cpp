/*
 * Ties name strings to component classes in the engine's ComponentRegistry and, for four of the
 * six, field names to member pointers. The compiler checks the members but not the strings, so a
 * changed string still builds while data that uses the old name no longer matches.
 */
#include "battle/battle_presentation_components.h"

#include "battle/battle_camera_manager.h"
#include "battle/battlefield_enter.h"
#include "battle/beizer_line.h"
#include "battle/uv_chain_lightning.h"
#include "engine/component_registry.h"

namespace host {

void RegisterBattlePresentationComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<BattlefieldEnter>("BattlefieldEnter")
        .Field("poolWaitTimeLimit", &BattlefieldEnter::poolWaitTimeLimit);
    // Registered without its namespace, so data names it plainly. This class and the next list no
    // fields here.
    ComponentRegistry::Register<VODAdiv::DungeonEnter>("DungeonEnter");
    ComponentRegistry::Register<MainUIEnter>("MainUIEnter");
    ComponentRegistry::Register<BattleCameraManager>("BattleCameraManager")
        .Field("ShakeTime", &BattleCameraManager::ShakeTime)
        .Field("ShakeAmount", &BattleCameraManager::ShakeAmount)
        .Field("ShakeSpeed", &BattleCameraManager::ShakeSpeed);
    ComponentRegistry::Register<UVChainLightning>("UVChainLightning")
        .Field("mStartPos", &UVChainLightning::mStartPos)
        .Field("mEndPos", &UVChainLightning::mEndPos)
        .Field("yOffset_Start", &UVChainLightning::yOffset_Start)
        .Field("yOffset_End", &UVChainLightning::yOffset_End)
        .Field("mOffsetStartPos", &UVChainLightning::mOffsetStartPos)
        .Field("mOffsetEndPos", &UVChainLightning::mOffsetEndPos);
    // The field strings repeat the members' exact spelling, `_hight` included, and data has to use
    // the same spelling to reach them.
    ComponentRegistry::Register<BeizerLine>("BeizerLine")
        .Field("_detail", &BeizerLine::_detail)
        .Field("_StartPos", &BeizerLine::_StartPos)
        .Field("_EndPos", &BeizerLine::_EndPos)
        .Field("_hight", &BeizerLine::_hight)
        .Field("offsetXSpeed", &BeizerLine::offsetXSpeed)
        .Field("offsetYSpeed", &BeizerLine::offsetYSpeed)
        .Field("loopDelay", &BeizerLine::loopDelay);
}

}  // namespace host
