/*
 * Opens the bundled native libraries on a fresh state and uses several of them from Lua, checking
 * both their results and that no script lookup takes place.
 */
#include "lua/native_libraries.h"

#include <gtest/gtest.h>

#include "lua/state.h"
#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::Value;
using lua_test::Eval;

TEST(LuaNativeLibraries, OpensInOrderAndPreloadsCjson) {
    testing_support::LogCapture log;
    lua::State state;
    int reads = 0;
    // Finds no script and counts the requests, so a module that was not already registered would
    // fail its require and also raise the count.
    state.SetScriptReader([&reads](std::string_view) -> std::optional<std::string> {
        ++reads;
        return std::nullopt;
    });
    ASSERT_TRUE(lua::OpenNativeLibraries(state));
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].message.find("luaopen_pb"), std::string::npos);
    EXPECT_NE(lines[1].message.find("luaopen_sproto_core"), std::string::npos);
    EXPECT_NE(lines[2].message.find("luaopen_protobuf_c"), std::string::npos);

    EXPECT_EQ(Eval(state, "require('cjson') == package.loaded.cjson"), Value(true));
    EXPECT_EQ(Eval(state, "require('cjson').encode({ a = 1 })"), Value("{\"a\":1}"));
    // cjson.safe returns nil on malformed input, where plain cjson would raise an error and break
    // the expression.
    EXPECT_EQ(Eval(state, "require('cjson.safe').decode('{bad') == nil"), Value(true));
    // lpeg.match returns the position after the match: "ab" covers positions 1 and 2, which gives
    // 3.
    EXPECT_EQ(Eval(state, "lpeg.match(lpeg.P('ab'), 'abc')"), Value(3));
    EXPECT_EQ(Eval(state, "bit.band(6, 3)"), Value(2));
    EXPECT_EQ(Eval(state, "type(require('socket.core').gettime)"), Value("function"));
    EXPECT_EQ(reads, 0);  // nothing of the above needed a script search
}

}  // namespace
