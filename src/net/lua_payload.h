#pragma once
// Conversions between the game-server client's values and Lua values (docs/lua-payloads.md has the
// rules). Main thread only.
//
// Index: JSON payloads to Lua · Lua values to JSON · Lua values to script values
#include <lua.hpp>

#include "net/request_body.h"
#include "net/script_value.h"

namespace Zivu {

// Nested tables or JSON containers deeper than this are refused (a cycle, or hostile data).
inline constexpr int kMaxPayloadDepth = 200;

// Pushes the JSON null sentinel: a light userdata NULL, the same value as cjson.null (and Zivu.null).
void PushNull(lua_State* L);
bool IsNull(lua_State* L, int index);

// Pushes a payload: objects become tables keyed by member name, arrays sequences from 1, numbers numbers,
// null inside a container the sentinel. A top-level null (no payload) is pushed as nil. Containers
// deeper than kMaxPayloadDepth are pushed as the sentinel and logged.
void PushPayload(lua_State* L, const Json& payload);

// A Lua value as JSON (for payloads that the scripts hand to the glue): nil and the sentinel to null; a
// table whose keys are exactly 1..n (n > 0) to an array, any other table to an object named by the keys'
// text. Throws std::runtime_error for functions, userdata and coroutines, and for nesting deeper than
// kMaxPayloadDepth.
Json ToJson(lua_State* L, int index);

// A Lua value as the client takes it: numbers as doubles, strings, booleans, tables as ScriptTable (the
// sequence 1..#t, then the other keys in iteration order), other types by type name. Throws
// std::runtime_error for nesting deeper than kMaxPayloadDepth (a table that contains itself).
ScriptValue ToScriptValue(lua_State* L, int index);

}  // namespace Zivu
