#pragma once
// The networking classes for the scripts: Zivu.ZivuClient, Zivu.ZivuMain, clientZivuApp (the glue
// component itself is clientZivuApp.Instance), HttpData, HTTPRequest, HTTPResponse, the JSON null sentinel
// Zivu.null, and the accessor GetNetManager with the class LuaFramework.NetworkManager.
// docs/lua-payloads.md tells how values cross between Lua and JSON.
namespace lua {
class State;
}

namespace Zivu {

// Binds the classes in `state`. Main thread only.
void RegisterNetBindings(lua::State& state);

}  // namespace Zivu
