// The binder's fast paths against hand-written Lua C API code in the same program.
//
//   method     obj:Add(1)  bound method  vs a C function through a userdata whose __index is a method table
//   property   obj.value   bound field and property  vs the hand-written method obj:GetValue() and a
//                          hand-written C __index
//   call       host -> Lua State::Call("Module.Func", i)  vs lua_rawgeti of a cached reference + lua_pcall
// Lua-side loops run kCalls calls per benchmark iteration; "ns/call" is the time of one call.
#include <benchmark/benchmark.h>

#include <cstring>

#include "lua/class_binder.h"

namespace {

constexpr int kCalls = 1000;

struct Counter {
    double value = 0;
    void Add(double n) { value += n; }
    double Value() const { return value; }
};

// ------------------------------------------------------------------------------- hand-written side

int RawAdd(lua_State* L) {
    auto* counter = static_cast<Counter*>(lua_touserdata(L, 1));
    counter->Add(luaL_checknumber(L, 2));
    return 0;
}

int RawGetValue(lua_State* L) {
    lua_pushnumber(L, static_cast<Counter*>(lua_touserdata(L, 1))->Value());
    return 1;
}

// __index as a C function: "value" is a property, anything else a method.
int RawIndex(lua_State* L) {
    size_t size = 0;
    const char* key = lua_tolstring(L, 2, &size);
    if (key && size == 5 && std::memcmp(key, "value", 5) == 0) return RawGetValue(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// Pushes a userdata holding a Counter; with `cIndex` its __index is RawIndex, else the method table.
void PushRawCounter(lua_State* L, bool cIndex) {
    new (lua_newuserdata(L, sizeof(Counter))) Counter();
    lua_newtable(L);  // metatable
    lua_newtable(L);  // methods
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_pushcfunction(L, RawGetValue);
    lua_setfield(L, -2, "GetValue");
    if (cIndex) lua_pushcclosure(L, RawIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
}

// Compiles `function(o, n) <body> end` and returns a registry reference to it.
int LoopRef(lua_State* L, const char* body) {
    std::string chunk =
        std::string("return function(o, n) local s = 0 for i = 1, n do ") + body + " end return s end";
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Runs the loop over the object on top of the stack.
void RunLoop(benchmark::State& bench, lua_State* L, const char* body) {
    const int object = lua_gettop(L);
    const int loop = LoopRef(L, body);
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushvalue(L, object);
        lua_pushinteger(L, kCalls);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            bench.SkipWithError(lua_tostring(L, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    bench.counters["ns/call"] = benchmark::Counter(static_cast<double>(bench.iterations()) * kCalls,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    luaL_unref(L, LUA_REGISTRYINDEX, loop);
    lua_settop(L, object - 1);
}

void WithRawState(benchmark::State& bench, bool cIndex, const char* body) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    PushRawCounter(L, cIndex);
    RunLoop(bench, L, body);
    lua_close(L);
}

// ------------------------------------------------------------------------------------ bound side

void WithBoundState(benchmark::State& bench, const char* body) {
    lua::State state;
    lua::Class<Counter>(state, "Bench", "Counter")
        .Constructor<>()
        .Method("Add", &Counter::Add)
        .Property("valueProperty", &Counter::Value)
        .Field("value", &Counter::value);
    lua_State* L = state.L();
    luaL_dostring(L, "return Bench.Counter.New()");
    RunLoop(bench, L, body);
}

void BM_MethodHandWritten(benchmark::State& bench) {
    WithRawState(bench, false, "o:Add(1)");
}
void BM_MethodBound(benchmark::State& bench) {
    WithBoundState(bench, "o:Add(1)");
}
void BM_PropertyHandWrittenMethod(benchmark::State& bench) {
    WithRawState(bench, false, "s = s + o:GetValue()");
}
void BM_PropertyHandWrittenCIndex(benchmark::State& bench) {
    WithRawState(bench, true, "s = s + o.value");
}
void BM_PropertyBoundField(benchmark::State& bench) {
    WithBoundState(bench, "s = s + o.value");
}
void BM_PropertyBoundGetter(benchmark::State& bench) {
    WithBoundState(bench, "s = s + o.valueProperty");
}

// ------------------------------------------------------------------------------- host -> Lua calls

constexpr const char* kModule =
    "Module = { count = 0 } function Module.Func(n) Module.count = Module.count + n end";

void BM_CallCachedReferencePcall(benchmark::State& bench) {
    lua::State state;
    lua_State* L = state.L();
    luaL_dostring(L, kModule);
    lua_getfield(L, LUA_GLOBALSINDEX, "Module");
    lua_getfield(L, -1, "Func");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    int i = 0;
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, ++i);
        if (lua_pcall(L, 1, 0, 0) != 0) std::abort();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_CallByDottedName(benchmark::State& bench) {
    lua::State state;
    state.DoString(kModule);
    int i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(state.Call("Module.Func", ++i));
}

void BM_CallFunctionReference(benchmark::State& bench) {
    lua::State state;
    state.DoString(kModule);
    const lua::Function func = state.GetFunction("Module.Func");
    int i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(func.Call(++i));
}

}  // namespace

BENCHMARK(BM_MethodHandWritten);
BENCHMARK(BM_MethodBound);
BENCHMARK(BM_PropertyHandWrittenMethod);
BENCHMARK(BM_PropertyHandWrittenCIndex);
BENCHMARK(BM_PropertyBoundField);
BENCHMARK(BM_PropertyBoundGetter);
BENCHMARK(BM_CallCachedReferencePcall);
BENCHMARK(BM_CallByDottedName);
BENCHMARK(BM_CallFunctionReference);
