// What the Lua host adds to a call from the host into Lua (the binding layer's bench measures the rest):
//   CallFunction("GlobalFunc.Add", i)      the manager's call by dotted name
//   CallMethod("GlobalFunc", "Add", i)     the call by module: name joined, manager found in the registry
//   CallFunctionWith("GlobalFunc.Add", v)  an argument list built at run time (the scripts' CallFunction)
// against lua_rawgeti of a cached reference + lua_pcall.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/engine.h"
#include "framework/app_facade.h"
#include "luahost/call_method.h"
#include "luahost/lua_manager.h"

namespace {

constexpr const char* kModule = "GlobalFunc = { Add = function(a) return a + 1 end }";

// An engine whose game-manager object carries a Lua manager with the module loaded.
struct Host {
    Host() {
        host::AppFacade::Reset();
        engine.CreateNode("GameManager");
        lua = host::AppFacade::Instance().AddManager<host::LuaManager>(host::ManagerName::Lua);
        lua->DoString(kModule);
    }
    ~Host() { host::AppFacade::Reset(); }
    engine::Engine engine;
    host::LuaManager* lua = nullptr;
};

void BM_CachedReferencePcall(benchmark::State& bench) {
    Host host;
    lua_State* L = host.lua->state()->L();
    lua_getfield(L, LUA_GLOBALSINDEX, "GlobalFunc");
    lua_getfield(L, -1, "Add");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    int i = 0;
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, ++i);
        if (lua_pcall(L, 1, 1, 0) != 0) std::abort();
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_CallFunctionByDottedName(benchmark::State& bench) {
    Host host;
    int i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(host.lua->CallFunction("GlobalFunc.Add", ++i));
}

void BM_CallMethodByModule(benchmark::State& bench) {
    Host host;
    int i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(host::CallMethod("GlobalFunc", "Add", ++i));
}

void BM_CallFunctionWithArgumentList(benchmark::State& bench) {
    Host host;
    std::vector<lua::Value> args(1);
    int i = 0;
    for (auto _ : bench) {
        args[0] = ++i;
        benchmark::DoNotOptimize(host.lua->CallFunctionWith("GlobalFunc.Add", args));
    }
}

}  // namespace

BENCHMARK(BM_CachedReferencePcall);
BENCHMARK(BM_CallFunctionByDottedName);
BENCHMARK(BM_CallMethodByModule);
BENCHMARK(BM_CallFunctionWithArgumentList);
