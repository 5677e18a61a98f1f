/*
 * Supplies the function that require runs for modules package.preload does not have.
 * InstallSearcher registers Searcher, which leaves the work to Search and raises the error itself
 * when Search returns -1 with a message on the stack. A missing script is no error: its note is an
 * ordinary result.
 */
#include "lua/script_loader.h"

#include <exception>
#include <string>

#include "lua/state.h"

namespace lua::detail {
namespace {

int PushMessage(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    return -1;
}

// Pushes the compiled chunk (1), a "not found" note (1), or an error message (-1).
int Search(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    State* state = State::From(L);
    if (!name || !state) {
        lua_pushliteral(L, "\n\tno script loader");
        return 1;
    }
    // C++ exceptions must not travel through Lua's frames, so they become messages here.
    try {
        const std::optional<std::string> bytes = state->ReadScript(name);
        if (!bytes) {
            lua_pushfstring(L, "\n\tno script '%s' from the script loader", name);
            return 1;
        }
        const std::string chunkName = std::string("@") + name;
        if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunkName.c_str()) != 0) {
            const std::string message =
                std::string("error loading script '") + name + "':\n\t" + lua_tostring(L, -1);
            lua_pop(L, 1);
            return PushMessage(L, message);
        }
        return 1;
    } catch (const std::exception& e) {
        return PushMessage(L, std::string("error reading script '") + name + "': " + e.what());
    } catch (...) {
        return PushMessage(L, std::string("error reading script '") + name + "'");
    }
}

// The error is raised here, where no C++ object is alive.
int Searcher(lua_State* L) {
    int results = 0;
    {
        ActiveCall active;
        results = Search(L);
    }
    // lua_error does not return, so the block above ends first and the active-call count is back
    // down.
    return results >= 0 ? results : lua_error(L);
}

}  // namespace

void InstallSearcher(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "loaders");
    lua_pushcfunction(L, Searcher);
    lua_rawseti(L, -2, 2);
    // Slot 1, the preload searcher, stays. Clearing runs from the top down: with four loaders,
    // slot 4 and then slot 3.
    for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);
}

}  // namespace lua::detail
