// The game server's frames as the client receives them: the input arrives in reads whose size the first
// byte chooses, gzip bodies included; each message's payload is converted to Lua and back.
#include <lua.hpp>

#include <exception>

#include "fuzz_support.h"
#include "net/lua_payload.h"
#include "net/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = luaL_newstate();
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64 * 97;
    const std::string_view stream = fuzz::Bytes(data + 1, size - 1);
    Zivu::FrameParser parser;
    std::string error;
    const auto onFrame = [&](const Zivu::FrameParser::Frame& frame) {
        std::string bodyError;
        const auto message = Zivu::DecodeBody(frame, bodyError);
        if (!message || !message->p) return;
        const int top = lua_gettop(L);
        Zivu::PushPayload(L, *message->p);
        try {
            Zivu::ToJson(L, -1);
        } catch (const std::exception&) {
            // nesting the conversion refuses: a clean error
        }
        lua_settop(L, top);
    };
    for (size_t at = 0; at < stream.size(); at += piece) {
        const std::string_view read = stream.substr(at, piece);
        if (!parser.Feed(read.data(), read.size(), onFrame, error)) break;
    }
    return 0;
}
