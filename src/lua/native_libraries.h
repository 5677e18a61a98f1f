#pragma once
// The native Lua libraries linked into the host, opened in the order the Lua host needs:
//   pb, sproto.core, protobuf_c  not packaged on this platform: each is skipped with one log line
//   lpeg, bit, socket.core       opened directly (bit is LuaJIT's own)
//   package.preload["socket.core"] opens socket.core again on require
//   cjson, cjson.safe            opened and stored in package.loaded, so require finds them without a search
// The stack is left as it was. False when an opener failed (logged).
namespace lua {

class State;

bool OpenNativeLibraries(State& state);

}  // namespace lua
