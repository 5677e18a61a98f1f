/*
 * Passes application events on to native callbacks and Lua globals: pause reaches both, quit the
 * native callback only, and low memory Lua only. Awake subscribes to low-memory events, and
 * OnDestroy unsubscribes before it closes Lua.
 */
#include "startup/game_manager.h"

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "luahost/lua_reload_helper.h"
#include "resources/ui_package_manager.h"
#include "startup/instance_manager.h"

namespace host {
namespace {

// Calls the Lua global of that name, if the scripts define it, and releases the reference.
template <class... Args>
void CallLuaGlobal(const char* name, Args... args) {
    LuaManager* lua = InstanceManager::Lua();
    // Events can arrive while there is no Lua manager; they are then dropped for the scripts.
    if (!lua) return;
    lua::Function function = lua->GetLuaFunction(name);
    // A global the scripts do not define is no error. The lookup is repeated per event, so a
    // redefined function takes effect.
    if (!function) return;
    function.Call(args...);
    function.Release();
}

}  // namespace

void GameManager::Awake() {
    m_lowMemoryListener = engine::Application::AddLowMemoryListener([this] { OnLowMemory(); });
    engine().DontDestroyOnLoad(&node());
    if (LuaManager::debugMode) LuaReloadHelper::Init();
}

void GameManager::OnApplicationPause(bool paused) {
    engine::EngineLog::Log("OnApplicationPause");
    if (onApplicationPauseCallback) onApplicationPauseCallback(paused);
    CallLuaGlobal("OnApplicationPause", paused);
}

void GameManager::OnApplicationQuit() {
    engine::EngineLog::Log("OnApplicationQuit");
    if (onApplicationQuitCallback) onApplicationQuitCallback();
    // The editor keeps the process (and these records) between plays.
    if (engine::Application::isEditor()) ExUIPackage::ClearAllData();
}

void GameManager::OnLowMemory() {
    CallLuaGlobal("OnLowMemoryWarning");
}

void GameManager::OnDestroy() {
    // The listener captures this, so it must be removed before the object goes.
    engine::Application::RemoveListener(m_lowMemoryListener);
    if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->Close();
    engine::EngineLog::Log("~GameManager was destroyed");
}

}  // namespace host
