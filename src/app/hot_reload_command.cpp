/*
 * Signal handlers raise atomic flags, and the frame step acts on them before its timed check for
 * changed files.
 */
#include "app/hot_reload_command.h"

#include <atomic>
#include <csignal>

#include "engine/time.h"
#include "luahost/lua_manager.h"
#include "luahost/lua_reload_helper.h"

namespace app {
namespace {

std::atomic<bool> g_reloadAll{false};
std::atomic<bool> g_openTool{false};

void OnReloadAllSignal(int) {
    g_reloadAll = true;
}
void OnOpenToolSignal(int) {
    g_openTool = true;
}

}  // namespace

void HotReloadCommand::Enable() {
    host::LuaManager::debugMode = true;
    std::signal(SIGUSR1, OnReloadAllSignal);
    std::signal(SIGUSR2, OnOpenToolSignal);
}

void HotReloadCommand::Update() {
    // The exchange reads and clears the flag in one step, so a signal that arrives during the
    // reload is served in the next frame. Several signals before one frame count once.
    if (g_reloadAll.exchange(false)) host::LuaReloadHelper::ReloadAllFile();
    if (g_openTool.exchange(false)) host::LuaReloadHelper::OpenToolFrame();
    const double now = engine::Time::realtimeSinceStartup();
    if (now < m_nextCheck) return;
    // Counted from now, not from the missed due time: a check at 2.3 s sets the next for 3.3 s,
    // and a long frame causes no burst.
    m_nextCheck = now + kCheckInterval;
    host::LuaReloadHelper::ReloadLuaFile();
}

}  // namespace app
