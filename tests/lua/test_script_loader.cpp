/*
 * Checks how a state finds and runs scripts through a reader callback supplied by the host. Both
 * require and DoFile hand the script name to the reader, which returns the source, returns nothing
 * or throws. Those outcomes must become a loaded chunk, a not-found message or an error naming the
 * script. The fixture's reader serves an in-memory map and records the names it was asked for.
 */
#include "lua/script_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/state.h"
#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::Value;
using lua_test::ErrorOf;
using lua_test::Eval;

class LuaScriptLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        state.SetScriptReader([this](std::string_view name) -> std::optional<std::string> {
            // The name is recorded before the lookup, so requests that fail or throw are counted
            // too.
            asked.emplace_back(name);
            // Stands for a reader that fails while reading, as opposed to one that finds nothing.
            // The exception has to arrive in Lua as an ordinary error carrying its text.
            if (name == "explode") throw std::runtime_error("disk on fire");
            auto it = scripts.find(std::string(name));
            if (it == scripts.end()) return std::nullopt;
            return it->second;
        });
    }

    testing_support::LogCapture log;
    lua::State state;
    std::map<std::string, std::string> scripts = {
        {"util.math", "return { answer = 42 }"},
        {"broken", "return {"},
        {"Main.lua.txt", "function Main() started = true end\nfunction Fail() error('in main') end"},
    };
    std::vector<std::string> asked;
};

TEST_F(LuaScriptLoader, RequireAsksTheReaderOnce) {
    EXPECT_EQ(Eval(state, "require('util.math').answer"), Value(42));
    EXPECT_EQ(Eval(state, "require('util.math') == package.loaded['util.math']"), Value(true));
    // Two require calls made one request, because the second was answered from package.loaded.
    EXPECT_EQ(asked, std::vector<std::string>{"util.math"});
}

TEST_F(LuaScriptLoader, ErrorsNameTheScript) {
    const std::string missing = ErrorOf(state, "require 'nowhere'");
    EXPECT_NE(missing.find("module 'nowhere' not found"), std::string::npos) << missing;
    EXPECT_NE(missing.find("no script 'nowhere' from the script loader"), std::string::npos) << missing;
    // Lua's standard path searcher adds a "no file" line for each place it tries, so the absence
    // of that text shows it was not consulted.
    EXPECT_EQ(missing.find("no file"), std::string::npos) << "no search of package.path";

    const std::string broken = ErrorOf(state, "require 'broken'");
    EXPECT_NE(broken.find("error loading script 'broken'"), std::string::npos) << broken;
    EXPECT_NE(broken.find("broken:1:"), std::string::npos) << broken;

    EXPECT_NE(ErrorOf(state, "require 'explode'").find("error reading script 'explode': disk on fire"),
              std::string::npos);
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST_F(LuaScriptLoader, DoFileRunsThroughTheReaderUnderTheScriptName) {
    ASSERT_TRUE(state.DoFile("Main.lua.txt"));
    // DoFile has only run the chunk, which defines Main and Fail; started is set by this call.
    state.Call("Main");
    EXPECT_EQ(Eval(state, "started"), Value(true));
    EXPECT_FALSE(state.Call("Fail").has_value());
    // Fail stands on the second line of the source, so the position shows that the chunk was named
    // after the script.
    EXPECT_TRUE(log.Has("Main.lua.txt:2: in main"));

    EXPECT_FALSE(state.DoFile("Absent.lua.txt"));
    EXPECT_TRUE(log.Has("Lua: cannot find script 'Absent.lua.txt'"));
}

TEST_F(LuaScriptLoader, StartUpScriptIsBuiltIn) {
    ASSERT_TRUE(state.Start());
    // The reader was never asked, so UpdateBeat and coroutine.wait come from Start itself.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Eval(state, "type(UpdateBeat) == 'table' and type(coroutine.wait) == 'function'"), Value(true));
}

}  // namespace
