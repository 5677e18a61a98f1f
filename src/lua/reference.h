#pragma once
// References to Lua values held by the host, and Value, a Lua value copied out to the host.
//
// A Reference keeps a registry reference plus the identity of the state that made it. Once that state is
// disposed or reopened the reference reads as invalid: it is never pushed or called, and the first refused
// use writes one log line. Copies share the registry slot; the slot is freed when the last copy goes
// (or at once by Release on every copy). Main thread only.
//
// The call templates (Function::Call, Table::Get/Set) are defined in lua/stack.h, included at the end.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lua {

class State;
class Value;
template <class T, class Enable = void>
struct Stack;

// What a reference knows about the state that made it. The State updates it in place: `id` changes on
// every Open and is 0 while closed.
struct StateIdentity {
    lua_State* L = nullptr;
    uint64_t id = 0;
};

class Reference {
  public:
    Reference() = default;
    // References the value at `index` of L's stack (L: the main thread or a coroutine of a State).
    Reference(lua_State* L, int index);

    // Made by the state that is open now, and not released.
    bool valid() const;
    explicit operator bool() const { return valid(); }
    // Lua type of the value (LUA_TNIL when empty).
    int type() const;
    void Release() { m_slot.reset(); }

    // Pushes the value onto L's stack; pushes nil (and logs once) when stale or from another state.
    void Push(lua_State* L) const;
    // The main thread of the state, or nullptr (logging once) when the reference is stale.
    lua_State* Acquire() const;

    bool operator==(const Reference& other) const;

  protected:
    // Pushes the value onto the main thread L returned by a successful Acquire().
    void PushOnMainThread(lua_State* L) const;

  private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

class Function : public Reference {
  public:
    Function() = default;
    Function(lua_State* L, int index);
    explicit Function(const Reference& ref) : Reference(ref.type() == LUA_TFUNCTION ? ref : Reference()) {}

    // Calls the function with the arguments (bool, numbers, strings, nil, Value, references, bound objects).
    // Nothing when the reference is invalid (logged once) or the call raised an error (logged with the
    // traceback); otherwise its results.
    template <class... Args>
    std::optional<std::vector<Value>> Call(Args&&... args) const;

    // Calls and hands the results (stack indices first..top) to `read(L, first, top)` before the stack is
    // restored. False when not called or when the call raised an error.
    template <class Read, class... Args>
    bool CallWith(Read&& read, Args&&... args) const;

    // Calls with the arguments that `pushArgs` pushes (it returns their count), for argument lists built
    // at run time; the results are dropped. False when not called or when the call raised an error.
    bool CallPushing(const std::function<int(lua_State*)>& pushArgs) const;
};

class Table : public Reference {
  public:
    Table() = default;
    Table(lua_State* L, int index);
    explicit Table(const Reference& ref) : Reference(ref.type() == LUA_TTABLE ? ref : Reference()) {}

    // Raw field access (metamethods are not run). Get gives nothing when the field is missing or of
    // another type.
    template <class T, class K>
    std::optional<T> Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, V&& value) const;
    // Length of the array part (the # operator without metamethods).
    size_t Length() const;
    // Every key and value, in the order of next().
    std::vector<std::pair<Value, Value>> Pairs() const;
};

// A Lua value copied to the host: nil, boolean, number (integral numbers read as Integer), string, or a
// reference for tables, functions, userdata and coroutines.
class Value {
  public:
    using Integer = int64_t;
    using Storage = std::variant<std::monostate, bool, Integer, double, std::string, Reference>;

    Value() = default;
    Value(std::nullptr_t) {}
    template <class T>
    requires std::same_as<T, bool> Value(T b) : m_value(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::same_as<T, bool>) Value(T n) : m_value(static_cast<Integer>(n)) {}
    template <class T>
    requires std::is_floating_point_v<T> Value(T n) : m_value(static_cast<double>(n)) {}
    Value(const char* s) : m_value(std::string(s)) {}
    Value(std::string_view s) : m_value(std::string(s)) {}
    Value(std::string s) : m_value(std::move(s)) {}
    Value(Reference ref) : m_value(std::move(ref)) {}

    // Copies the value at `index` (strings are copied, other objects referenced).
    static Value From(lua_State* L, int index);
    void Push(lua_State* L) const;

    int type() const;  // LUA_TNIL, LUA_TBOOLEAN, LUA_TNUMBER, LUA_TSTRING, or the referenced value's type
    bool isNil() const { return type() == LUA_TNIL; }
    // Lua truth: everything but nil and false.
    bool truthy() const;
    std::optional<double> number() const;
    std::optional<Integer> integer() const;  // integral numbers only
    std::optional<std::string> string() const;
    Table table() const;
    Function function() const;

    bool operator==(const Value& other) const { return m_value == other.m_value; }

  private:
    Storage m_value;
};

namespace detail {
// The message handler of protected calls: the error text followed by the Lua traceback.
int Traceback(lua_State* L);
// Pushes a traceback handler function.
void PushTraceback(lua_State* L);
// Our frames active on the main thread: host calls into Lua in progress and bound C functions running.
// While it is 0 no Lua code runs on the main thread, so its stack is the State's own: slot 1 holds the
// traceback handler. (Lua is main-thread only, hence a plain counter.)
inline int g_activeCalls = 0;
struct ActiveCall {
    ActiveCall() { ++g_activeCalls; }
    ~ActiveCall() { --g_activeCalls; }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;
};

// Stack index of a traceback handler for a protected call made with the stack top at `base`. With no Lua
// running that is slot 1 (put back when the stack was cleared; `base` then counts it); inside Lua a
// handler is pushed at base + 1.
inline int PrepareHandler(lua_State* L, int& base) {
    if (g_activeCalls == 0 && base == 1) return 1;
    if (g_activeCalls == 0 && base == 0) {
        PushTraceback(L);
        base = 1;
        return 1;
    }
    if (lua_tocfunction(L, 1) == Traceback) return 1;
    PushTraceback(L);
    return base + 1;
}
void ReportCallError(lua_State* L);
inline bool ProtectedCall(lua_State* L, int handler, int nargs) {
    int status = 0;
    {
        ActiveCall active;
        status = lua_pcall(L, nargs, LUA_MULTRET, handler);
    }
    if (status == 0) return true;
    ReportCallError(L);
    return false;
}
// Writes a Lua error (message, optionally followed by "stack traceback:") to the engine log.
void LogLuaError(std::string_view errorWithTraceback);
// Copies the stack values first..top.
std::vector<Value> ReadResults(lua_State* L, int first, int top);
}  // namespace detail

}  // namespace lua

#include "lua/stack.h"
