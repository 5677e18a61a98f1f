/*
 * Opens native Lua modules in a state and reports whether all those it tried succeeded. Openers
 * run through one protected call, which logs a failure and yields nil. The result is then dropped
 * or stored in the loaded-modules table.
 */
#include "lua/native_libraries.h"

#include <lua.hpp>

#include <string>

#include "engine/engine_log.h"
#include "lua/reference.h"
#include "lua/state.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace lua {
namespace {

// Calls an opener protected, with the module name as its argument; leaves its first result on the stack
// (nil on failure).
bool CallOpener(lua_State* L, lua_CFunction opener, const char* name) {
    int base = lua_gettop(L);
    const int handler = detail::PrepareHandler(L, base);
    const bool pushedHandler = handler > base;
    lua_pushcfunction(L, opener);
    const int function = lua_gettop(L);
    lua_pushstring(L, name);
    const bool ok = detail::ProtectedCall(L, handler, 1);
    if (ok) {
        // Results start where the function stood; an opener that returns nothing gives nil here.
        lua_settop(L, function);  // exactly the first result
    } else {
        engine::EngineLog::Error(std::string("Lua: cannot open native library ") + name);
        lua_pushnil(L);
    }
    // Moves the result into the handler's slot, so the stack grows by exactly one value either
    // way.
    if (pushedHandler) lua_replace(L, handler);
    return ok;
}

bool OpenDirectly(lua_State* L, lua_CFunction opener, const char* name) {
    const bool ok = CallOpener(L, opener, name);
    lua_pop(L, 1);
    return ok;
}

bool OpenIntoLoaded(lua_State* L, lua_CFunction opener, const char* name) {
    const bool ok = CallOpener(L, opener, name);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    // Puts the table beneath the value that lua_setfield takes. After a failure that value is nil,
    // which leaves no entry under this name.
    lua_insert(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return ok;
}

int PreloadSocketCore(lua_State* L) {
    return luaopen_socket_core(L);
}

}  // namespace

bool OpenNativeLibraries(State& state) {
    lua_State* L = state.L();
    if (!L) return false;
    const int base = lua_gettop(L);
    for (const char* opener : {"luaopen_pb", "luaopen_sproto_core", "luaopen_protobuf_c"})
        engine::EngineLog::Warning(std::string("Lua: native library opener ") + opener +
                                   " is not available; skipped");
    bool ok = OpenDirectly(L, luaopen_lpeg, "lpeg");
    // The call stands before `&& ok` so that an earlier failure does not skip it.
    ok = OpenDirectly(L, luaopen_bit, "bit") && ok;
    ok = OpenDirectly(L, luaopen_socket_core, "socket.core") && ok;

    // `require` looks in package.preload when package.loaded has no entry, so this lets it run the
    // opener by name.
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, PreloadSocketCore);
    lua_setfield(L, -2, "socket.core");
    lua_pop(L, 2);

    ok = OpenIntoLoaded(L, luaopen_cjson, "cjson") && ok;
    ok = OpenIntoLoaded(L, luaopen_cjson_safe, "cjson.safe") && ok;
    lua_settop(L, base);
    return ok;
}

}  // namespace lua
