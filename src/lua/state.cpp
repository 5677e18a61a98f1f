/*
 * Opens and closes one lua_State and carries script loading, calls and global access between the
 * host and Lua. Open builds the parts in a fixed order and leaves the traceback handler in slot 1.
 * The running methods note the stack height, make a protected call and cut the stack back to that
 * height, so each result must be taken off before the cut. While the state is closed m_L is null,
 * and the public methods then return an empty result or do nothing.
 */
#include "lua/state.h"

#include <atomic>
#include <utility>

#include "engine/engine_log.h"
#include "engine/main_thread.h"
#include "lua/class_registry.h"
#include "lua/coroutines.h"
#include "lua/script_loader.h"

namespace lua {
namespace {

// The address is the key, not the value, so no script string can collide with it.
const char kStateKey = 0;  // registry key of the owning State (light userdata)

// Counts from 1 because id 0 marks a closed state: the first Open gets 1, a reopening 2.
uint64_t NextStateId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace

State::State() {
    Open();
}

State::~State() {
    Dispose();
}

// Works from any coroutine, since they share one registry. Without the entry the read gives nil,
// which lua_touserdata turns into nullptr.
State* State::From(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

bool State::Open() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Dispose();
    lua_State* L = luaL_newstate();
    if (!L) {
        engine::EngineLog::Error("Lua: cannot create a Lua state");
        return false;
    }
    luaL_openlibs(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    m_L = L;
    m_identity->L = L;
    m_identity->id = NextStateId();
    m_classes = std::make_unique<ClassRegistry>(L);
    m_stubs = std::make_unique<detail::CallStubs>(L);
    detail::InstallCoroutinePrimitives(L);
    detail::InstallSearcher(L);
    // Clears whatever the installers left, so that the handler pushed next lands in slot 1.
    lua_settop(L, 0);
    detail::PushTraceback(L);  // slot 1: the handler of host calls
    return true;
}

void State::Dispose() {
    if (!m_L) return;
    GAMEHOST_ASSERT_MAIN_THREAD();
    // Invalidate first: references released by finalizers during lua_close must not touch the registry.
    m_identity->id = 0;
    m_identity->L = nullptr;
    // m_L is already null while finalizers run, but the class registry and call stubs still exist;
    // they are released only afterwards.
    lua_close(std::exchange(m_L, nullptr));
    m_classes.reset();
    m_stubs.reset();
}

std::optional<std::string> State::ReadScript(std::string_view name) const {
    if (auto builtin = detail::BuiltinScript(name)) return std::string(*builtin);
    if (m_reader) return m_reader(name);
    return std::nullopt;
}

bool State::Start() {
    // require caches modules, so a second Start on the same lua_State does not run the script
    // again.
    return m_L && Require(kStartupModule).has_value();
}

bool State::DoString(std::string_view chunk, std::string_view chunkName) {
    if (!m_L) return false;
    int base = lua_gettop(m_L);
    const int handler = detail::PrepareHandler(m_L, base);
    const std::string name(chunkName);
    if (luaL_loadbuffer(m_L, chunk.data(), chunk.size(), name.c_str()) != 0) {
        // Log before cutting the stack: the message pointer is only good while its string is still
        // there.
        detail::LogLuaError(lua_tostring(m_L, -1));
        lua_settop(m_L, base);
        return false;
    }
    const bool ok = detail::ProtectedCall(m_L, handler, 0);
    lua_settop(m_L, base);
    return ok;
}

bool State::DoFile(std::string_view name) {
    if (!m_L) return false;
    std::optional<std::string> bytes = ReadScript(name);
    if (!bytes) {
        engine::EngineLog::Error("Lua: cannot find script '" + std::string(name) + "'");
        return false;
    }
    // The "@" tells Lua the name is a file name, so errors read like main:12: instead of quoting
    // source text.
    std::string chunkName = "@";
    chunkName.append(name);
    return DoString(*bytes, chunkName);
}

std::optional<Value> State::Require(std::string_view name) {
    if (!m_L) return std::nullopt;
    int base = lua_gettop(m_L);
    const int handler = detail::PrepareHandler(m_L, base);
    PushGlobal("require");
    // The call replaces the function and its argument with the results, so the module's value ends
    // up in this slot.
    const int function = lua_gettop(m_L);
    lua_pushlstring(m_L, name.data(), name.size());
    std::optional<Value> result;
    if (detail::ProtectedCall(m_L, handler, 1)) result = Value::From(m_L, function);
    lua_settop(m_L, base);
    return result;
}

Table State::LoadedModule(std::string_view name) const {
    if (!m_L) return Table();
    lua_getfield(m_L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushlstring(m_L, name.data(), name.size());
    lua_rawget(m_L, -2);
    Table module(m_L, -1);
    lua_pop(m_L, 2);
    return module;
}

// For "GlobalFunc.GoToLoginUI" the first pass pushes the GlobalFunc table and the second the
// function, leaving two values; "Main" leaves one. Callers therefore restore a saved height
// instead of popping a fixed count.
bool State::PushGlobal(std::string_view dottedName) const {
    int table = LUA_GLOBALSINDEX;
    while (true) {
        const size_t dot = dottedName.find('.');
        const std::string_view part = dottedName.substr(0, dot);
        lua_pushlstring(m_L, part.data(), part.size());
        // A raw read runs no __index metamethod, so the lookup cannot run script code outside a
        // protected call.
        lua_rawget(m_L, table);
        const int type = lua_type(m_L, -1);
        if (dot == std::string_view::npos) return type != LUA_TNIL;
        if (type != LUA_TTABLE) {
            lua_pop(m_L, 1);
            lua_pushnil(m_L);
            return false;
        }
        table = lua_gettop(m_L);
        dottedName.remove_prefix(dot + 1);
    }
}

std::optional<std::vector<Value>> State::CallList(std::string_view dottedName,
                                                  const std::vector<Value>& args) {
    // A list built at run time may exceed the stack space Lua guarantees, so room is made first.
    if (m_L && !lua_checkstack(m_L, static_cast<int>(args.size()) + 4)) return std::nullopt;
    return CallPushing(dottedName, static_cast<int>(args.size()), [&](lua_State* L) {
        for (const Value& arg : args) detail::PushArg(L, arg);
    });
}

Function State::GetFunction(std::string_view dottedName) const {
    if (!m_L) return Function();
    const int base = lua_gettop(m_L);
    PushGlobal(dottedName);
    Function function(m_L, -1);
    lua_settop(m_L, base);
    return function;
}

Table State::GetTable(std::string_view dottedName) const {
    if (!m_L) return Table();
    const int base = lua_gettop(m_L);
    PushGlobal(dottedName);
    Table table(m_L, -1);
    lua_settop(m_L, base);
    return table;
}

Table State::NewTable() {
    if (!m_L) return Table();
    lua_newtable(m_L);
    Table table(m_L, -1);
    lua_pop(m_L, 1);
    return table;
}

// The name is not split: "A.b" sets one global with a dot in its key, which GetTable would not
// find.
void State::SetGlobal(std::string_view name, const Value& value) {
    if (!m_L) return;
    lua_pushlstring(m_L, name.data(), name.size());
    value.Push(m_L);
    lua_rawset(m_L, LUA_GLOBALSINDEX);
}

void State::Collect() {
    if (m_L) lua_gc(m_L, LUA_GCCOLLECT, 0);
}

}  // namespace lua
