#pragma once
// lua::State: owns one lua_State (LuaJIT, the 5.1 API) with the binding layer installed in it.
//
// Opening a state gives it a fresh identity (an id unique in this process). References (Function, Table)
// remember the identity they were made under, so after Dispose or a new Open they read as invalid instead
// of reaching into a closed or different lua_State.
//
// Every call from the host into Lua is protected: a Lua error ends that call and is written to the engine
// log as an error whose stack trace is the Lua traceback. Slot 1 of the main thread's stack belongs to the
// State (the traceback handler of host calls): code that uses L() directly restores the stack to at least
// kIdleStackTop and calls Lua through State and references only. Main thread only.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "lua/call_stubs.h"
#include "lua/reference.h"

namespace lua {

class ClassRegistry;

// Asks the host for the bytes of a script by module or file name; nothing when there is no such script.
using ScriptReader = std::function<std::optional<std::string>(std::string_view name)>;

// Name of the binding layer's start-up script (embedded in the library, see docs/lua-binding.md).
inline constexpr std::string_view kStartupModule = "gamehost.binding";

class State {
  public:
    // Height of the main thread's stack between host calls: the traceback handler in slot 1.
    static constexpr int kIdleStackTop = 1;

    // Opens a state at once.
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The State a lua_State (or any of its coroutines) belongs to; nullptr for a foreign lua_State.
    static State* From(lua_State* L);

    // Opens a fresh lua_State (disposing the current one first): standard libraries, the binder's support
    // tables, the coroutine primitives and the script searcher. References made before read as invalid.
    bool Open();
    // Closes the lua_State; references made under it read as invalid. Bound objects owned by Lua are freed.
    void Dispose();
    bool isOpen() const { return m_L != nullptr; }
    // Identity of the open lua_State (0 while closed).
    uint64_t id() const { return m_identity->id; }
    lua_State* L() const { return m_L; }
    std::shared_ptr<const StateIdentity> identity() const { return m_identity; }
    ClassRegistry& classes() { return *m_classes; }

    // Scripts. The reader is asked for every script the state loads (require, DoFile) that is not one of
    // the layer's built-in scripts; the built-ins are served first.
    void SetScriptReader(ScriptReader reader) { m_reader = std::move(reader); }
    std::optional<std::string> ReadScript(std::string_view name) const;
    // Runs the layer's start-up script (through the searcher, as `require` would). False on error (logged).
    bool Start();
    // Runs a chunk of source under the given chunk name. False on error (logged).
    bool DoString(std::string_view chunk, std::string_view chunkName = "chunk");
    // Runs the named script, read through the reader. False when missing or on error (logged).
    bool DoFile(std::string_view name);
    // require(name); nothing on error (logged).
    std::optional<Value> Require(std::string_view name);
    // package.loaded[name] when it is a table.
    Table LoadedModule(std::string_view name) const;

    // Globals by dotted name ("Main", "GlobalFunc.GoToLoginUI"): each part is a raw field of the globals or
    // of the table before it. Missing names give an invalid reference, never an error.
    Function GetFunction(std::string_view dottedName) const;
    Table GetTable(std::string_view dottedName) const;
    Table NewTable();
    void SetGlobal(std::string_view name, const Value& value);

    // Calls the global function of that dotted name with the arguments. Nothing when the function does not
    // exist (no call, no error) or when it raised an error (logged); otherwise its results.
    template <class... Args>
    std::optional<std::vector<Value>> Call(std::string_view dottedName, Args&&... args);
    // The same with an argument list built at run time; nil elements stay in place.
    std::optional<std::vector<Value>> CallList(std::string_view dottedName, const std::vector<Value>& args);

    // One full garbage collection.
    void Collect();

    // The component whose engine routines drive the Lua coroutine waits (coroutine.wait / step). Routines
    // end with it.
    void SetRoutineOwner(engine::Component* owner) { m_routineOwner = owner; }
    engine::Component* routineOwner() const { return m_routineOwner.Get(); }

  private:
    // Call's body: `push` pushes the `nargs` arguments.
    template <class Push>
    std::optional<std::vector<Value>> CallPushing(std::string_view dottedName, int nargs, Push&& push);
    // Pushes the value of a dotted global name (nil when a part is missing) above the tables it passed
    // through; false for nil.
    bool PushGlobal(std::string_view dottedName) const;

    lua_State* m_L = nullptr;
    std::shared_ptr<StateIdentity> m_identity = std::make_shared<StateIdentity>();
    std::unique_ptr<ClassRegistry> m_classes;
    std::unique_ptr<detail::CallStubs> m_stubs;
    ScriptReader m_reader;
    engine::Handle<engine::Component> m_routineOwner;
};

template <class... Args>
std::optional<std::vector<Value>> State::Call(std::string_view dottedName, Args&&... args) {
    return CallPushing(dottedName, static_cast<int>(sizeof...(Args)), [&]([[maybe_unused]] lua_State* L) {
        (detail::PushArg(L, std::forward<Args>(args)), ...);
    });
}

template <class Push>
std::optional<std::vector<Value>> State::CallPushing(std::string_view dottedName, int nargs, Push&& push) {
    lua_State* const L = m_L;
    if (!L) return std::nullopt;
    int base = lua_gettop(L);
    const int handler = detail::PrepareHandler(L, base);
    const int function = handler > base ? base + 2 : base + 1;
    const bool stub = m_stubs->Push(dottedName, nargs);
    if (!stub) {
        if (!PushGlobal(dottedName) || !lua_isfunction(L, -1)) {
            lua_settop(L, base);
            return std::nullopt;
        }
        if (lua_gettop(L) > function) {
            lua_replace(L, function);
            lua_settop(L, function);  // drops the tables the lookup passed through
        }
    }
    push(L);
    std::optional<std::vector<Value>> results;
    if (!detail::ProtectedCall(L, handler, nargs)) {
        lua_settop(L, base);
        return results;
    }
    const int top = lua_gettop(L);
    if (top < function)
        results.emplace();
    else if (!(stub && top == function && detail::CallStubs::IsNotFound(L, function)))
        results = detail::ReadResults(L, function, top);
    if (top != base) lua_settop(L, base);
    return results;
}

}  // namespace lua
