/*
 * Passes each request to AddManager under a fixed ManagerName key, so lookup and creation stay in
 * AppFacade and no pointer is cached here between calls.
 */
#include "startup/instance_manager.h"

#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "net/loom_manager.h"
#include "startup/url_manager.h"

namespace host {

LoomManager* InstanceManager::Loom() {
    return AppFacade::Instance().AddManager<LoomManager>(ManagerName::Loom);
}
UrlManager* InstanceManager::Url() {
    return AppFacade::Instance().AddManager<UrlManager>(ManagerName::Url);
}
LuaManager* InstanceManager::Lua() {
    return AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
}

}  // namespace host
