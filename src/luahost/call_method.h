#pragma once
// The host's call of a Lua module function by name: "Module" and "Func" are joined with "." and the
// global function of that dotted name is called on the registered Lua manager. No Lua manager
// registered, or no such function: nothing is called and nothing is returned. Main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"

namespace host {

template <class... Args>
std::optional<std::vector<lua::Value>> CallMethod(std::string_view module, std::string_view func,
                                                  Args&&... args) {
    auto* manager = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    if (!manager) return std::nullopt;
    std::string name;
    name.reserve(module.size() + 1 + func.size());
    name.append(module).append(".").append(func);
    return manager->CallFunction(name, std::forward<Args>(args)...);
}

}  // namespace host
