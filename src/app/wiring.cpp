/*
 * Joins the subsystems to the engine and to Lua. One function runs their component registrations,
 * another runs their binding functions on a given Lua state, and the third hands that second
 * function to the Lua manager as a callback.
 */
#include "app/wiring.h"

#include "app/scene_bindings.h"
#include "assets/lua_bindings.h"
#include "assets/register_components.h"
#include "audio/decode.h"
#include "battle/battle_components.h"
#include "battle/battle_presentation_components.h"
#include "battle/lua_bindings.h"
#include "diag/q_log.h"
#include "engine/lua_bindings.h"
#include "luahost/lua_bindings.h"
#include "luahost/lua_manager.h"
#include "net/lua_bindings.h"
#include "net/zivu_main.h"
#include "resources/lua_bindings.h"
#include "resources/resource_mgr_ex.h"
#include "sdk/lua_bindings.h"
#include "sound/lua_bindings.h"
#include "startup/components.h"
#include "startup/lua_bindings.h"
#include "startup/start_up_command.h"
#include "ui/lua_bindings.h"

namespace app {

// Besides component types this installs the clip reader, the UI asset source and the start-up
// command, so a program that skips the call goes without those as well.
void RegisterAllComponents() {
    audio::InstallClipReader();
    ResManager::InstallUiAssetSource();
    host::RegisterDiagComponents();
    Strata::RegisterComponents();
    Zivu::RegisterNetComponents();
    host::RegisterStartupComponents();
    host::RegisterBattleToolComponents();
    host::RegisterBattlePresentationComponents();
    host::InstallStartUpCommand();
}

// Binds only the state passed in, so each new state needs its own run of the whole list.
void RegisterAllLuaBindings(lua::State& state) {
    engine::RegisterEngineBindings(state);
    RegisterSceneBindings(state);
    host::RegisterLuaHostBindings(state);
    host::RegisterStartupBindings(state);
    Strata::RegisterAssetBindings(state);
    ResManager::RegisterResourceBindings(state);
    Zivu::RegisterNetBindings(state);
    Kvo::RegisterSdkBindings(state);
    LuaFramework::RegisterSoundBindings(state);
    ui::RegisterUiBindings(state);
    host::RegisterBattleBindings(state);
}

// Must run before the Lua manager builds the first state that needs these classes.
void InstallLuaBindings() {
    host::LuaManager::SetBindingRegistrar(&RegisterAllLuaBindings);
}

}  // namespace app
