#include "app/console_command.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "app/console_input.h"
#include "app/run_game.h"
#include "app/script_host.h"
#include "engine/application.h"
#include "engine/engine.h"

namespace app {
namespace {

constexpr const char* kChunkName = "=console";

// A chunk that fails to compile only because it stops early: the user goes on typing it.
bool Unfinished(lua_State* L) {
    const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    return message.ends_with("'<eof>'");
}

// Compiles the input as an expression (so its values print) or else as statements. Pushes the chunk or
// the error message; false for an error.
bool Compile(lua_State* L, const std::string& input) {
    const std::string expression = "return " + input;
    if (luaL_loadbuffer(L, expression.data(), expression.size(), kChunkName) == 0) return true;
    lua_pop(L, 1);
    return luaL_loadbuffer(L, input.data(), input.size(), kChunkName) == 0;
}

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

void PrintResults(lua_State* L, int first) {
    const int top = lua_gettop(L);
    if (top < first) return;
    std::string line;
    for (int i = first; i <= top; ++i) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        const char* text = lua_pcall(L, 1, 1, 0) == 0 ? lua_tostring(L, -1) : nullptr;
        if (i > first) line += "\t";
        line += text ? text : "(no text)";
        lua_pop(L, 1);
    }
    std::printf("%s\n", line.c_str());
}

// Runs one complete input; false when it is unfinished (nothing ran).
bool Evaluate(lua_State* L, const std::string& input) {
    const int base = lua_gettop(L);
    lua_pushcfunction(L, Traceback);
    if (!Compile(L, input)) {
        if (Unfinished(L)) {
            lua_settop(L, base);
            return false;
        }
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    } else if (lua_pcall(L, 0, LUA_MULTRET, base + 1) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object)");
    } else {
        PrintResults(L, base + 2);
    }
    std::fflush(stdout);
    lua_settop(L, base);
    return true;
}

}  // namespace

int RunConsole(const ConsoleOptions& options) {
    ScriptHost host({options.app, options.dataDir, options.verbose, false});
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    engine::Engine& engine = host.engine();
    lua_State* L = host.state().L();
    ConsoleInput input;
    std::string pending;  // an unfinished statement
    while (!engine.hasQuit() && !host.stopFlag()) {
        if (std::optional<std::string> line = input.Poll()) {
            pending = pending.empty() ? *line : pending + "\n" + *line;
            const bool done = Evaluate(L, pending);
            if (done) pending.clear();
            input.SetPrompt(done ? "> " : ">> ");
        } else if (input.ended()) {
            if (!pending.empty()) Evaluate(L, pending + "\n");  // reports what is missing
            break;
        }
        engine.Run({1, -1, &host.stopFlag()});
    }
    return engine.hasQuit() ? engine::Application::exitCode() : 0;
}

}  // namespace app
