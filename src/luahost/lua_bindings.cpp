// Lua bindings of the Lua host. The operations that replace or close the state (InitLua, ReStart, Close)
// run at the end of the frame when a script asks for them: the state must not be disposed while the
// script that called is still on its stack.
#include "luahost/lua_bindings.h"

#include <string>
#include <vector>

#include "engine/engine.h"
#include "lua/class_binder.h"
#include "luahost/lua_manager.h"

namespace host {
namespace {

// Runs `action` on the manager once the current frame's scripts have returned.
template <void (LuaManager::*action)()>
void AtEndOfFrame(LuaManager& manager) {
    engine::Handle<LuaManager> self(&manager);
    manager.engine().AtEndOfFrame([self] {
        if (self) (self.Get()->*action)();
    });
}

// CallFunction(name, {args...}): a table of the results, or nil when the function does not exist or
// raised an error.
lua::Table CallFunction(LuaManager& manager, const std::string& funcName, lua::Table args) {
    std::vector<lua::Value> list;
    const size_t count = args ? args.Length() : 0;
    list.reserve(count);
    for (size_t i = 1; i <= count; ++i) list.push_back(args.Get<lua::Value>(i).value_or(lua::Value()));
    auto results = manager.CallFunctionWith(funcName, list);
    if (!results) return lua::Table();
    lua::Table out = manager.state()->NewTable();
    for (size_t i = 0; i < results->size(); ++i) out.Set(i + 1, (*results)[i]);
    return out;
}

}  // namespace

void RegisterLuaHostBindings(lua::State& state) {
    lua::Class<LuaManager>(state, "", "LuaManager")
        .Base<engine::Component>()
        .Method("InitLua", &AtEndOfFrame<&LuaManager::InitLua>)
        .Method("InitStart", &LuaManager::InitStart)
        .Method("UpdateAllToRestart", &LuaManager::UpdateAllToRestart)
        .Method("ReStart", &AtEndOfFrame<&LuaManager::ReStart>)
        .Method("OpenToolInLua", &LuaManager::OpenToolInLua)
        .Method("DoFile", [](LuaManager& m, const std::string& filename) { return m.DoFile(filename); })
        .Method("DoString", [](LuaManager& m, const std::string& chunk) { return m.DoString(chunk); })
        .Method("CallFunction", &CallFunction)
        .Method("GetLuaFunction",
                [](LuaManager& m, const std::string& funcName) { return m.GetLuaFunction(funcName); })
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("Close", &AtEndOfFrame<&LuaManager::Close>)
        .Property("isStart", &LuaManager::isStart);
}

}  // namespace host
