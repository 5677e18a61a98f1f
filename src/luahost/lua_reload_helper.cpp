/*
 * Finds changed Lua sources by comparing two maps of path to last-write time, and runs those
 * scripts again through the registered manager. Init fills both maps; each check refreshes one,
 * compares it with the other, then renews the baseline. Without a registered manager no script is
 * run or restarted.
 */
#include "luahost/lua_reload_helper.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"

namespace host {
namespace {

LuaManager* RegisteredLuaManager() {
    return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
}

}  // namespace

std::string LuaReloadHelper::luaPath() {
    return engine::Application::dataPath() + "/Code/LuaFramework/Lua/";
}

// Error codes replace exceptions: a folder that cannot be opened leaves the map empty, and a file
// whose time cannot be read is left out.
void LuaReloadHelper::Snapshot(TimeMap& map) {
    namespace fs = std::filesystem;
    map.clear();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(luaPath(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".lua") continue;
        const auto time = it->last_write_time(ec);
        if (!ec) map[it->path().string()] = time;
    }
}

void LuaReloadHelper::Init() {
    Snapshot(timeDic);
    Snapshot(lastTimeDic);
}

void LuaReloadHelper::ReloadLuaFile() {
    Snapshot(lastTimeDic);
    reloadList.clear();
    const std::string root = luaPath();
    for (const auto& [path, time] : timeDic) {
        const auto now = lastTimeDic.find(path);
        if (now == lastTimeDic.end() || now->second == time) continue;  // deleted, or unchanged
        // Cuts the root off, so root + "ui/Panel.lua" becomes "ui/Panel.lua", a name the loader
        // resolves through its search paths thanks to the ".lua" ending.
        std::string relative = path.starts_with(root) ? path.substr(root.size()) : path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        reloadList.push_back(std::move(relative));
    }
    // The baseline moves on before the scripts run, so a file saved again while they run differs
    // from it at the next check.
    Snapshot(timeDic);
    LuaManager* manager = RegisteredLuaManager();
    if (!manager) return;
    for (const std::string& path : reloadList) {
        manager->DoFile(path);
        engine::EngineLog::Log("更新文件：" + path);
    }
}

void LuaReloadHelper::ReloadAllFile() {
    if (LuaManager* manager = RegisteredLuaManager()) manager->ReStart();
}

void LuaReloadHelper::OpenToolFrame() {
    if (LuaManager* manager = RegisteredLuaManager()) manager->OpenToolInLua();
}

}  // namespace host
