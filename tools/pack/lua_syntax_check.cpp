#include "lua_syntax_check.h"

#include <lua.hpp>

#include <memory>

namespace pack {

bool CheckLuaSyntax(const std::string& file, std::string_view source, std::string& error) {
    std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
    if (!state) {
        error = file + ": no memory for the Lua compiler";
        return false;
    }
    // The chunk name "=" leaves messages as ":LINE: reason"; the file goes in front, however long its
    // name (the compiler cuts chunk names short).
    if (luaL_loadbuffer(state.get(), source.data(), source.size(), "=") == 0) return true;
    const char* message = lua_tostring(state.get(), -1);
    error = file + (message ? message : ": does not compile");
    return false;
}

}  // namespace pack
