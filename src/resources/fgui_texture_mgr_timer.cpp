/*
 * Runs the manager's release pass after each wait until the pool is empty, then clears the routine
 * id so that a later texture can start it again.
 */
#include "resources/fgui_texture_mgr_timer.h"

#include "resources/fgui_texture_manager.h"

namespace ResManager {

void FguiTextureMgrTimer::StartCheckUnusedTexture() {
    if (_checkRoutine) return;
    _checkRoutine = StartRoutine(CheckUnusedTexture());
}

engine::Routine FguiTextureMgrTimer::CheckUnusedTexture() {
    while (true) {
        co_await engine::WaitForSecondsRealtime{kCheckSeconds};
        if (!FguiTextureManager::Instance().RemoveUnusedTexture()) break;
    }
    _checkRoutine.reset();
}

}  // namespace ResManager
