#pragma once
// The replaceable script loader: package.loaders becomes { the preload searcher, our searcher }.
//
// Our searcher asks the State for the bytes of a module by name (State::ReadScript: the layer's
// built-in scripts first, then the host's ScriptReader) and compiles them under the chunk name
// "@<name>". A missing script adds "no script '<name>' from the script loader" to require's message; a
// script that does not compile raises "error loading script '<name>'" with the compiler's message. The
// file-system searchers of package.path and package.cpath are removed: scripts come from the host.
#include <lua.hpp>

#include <optional>
#include <string_view>

namespace lua::detail {

void InstallSearcher(lua_State* L);

// Source of a built-in script of the binding layer (the start-up script), or nothing.
std::optional<std::string_view> BuiltinScript(std::string_view name);

}  // namespace lua::detail
