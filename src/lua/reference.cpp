/*
 * Keeps Lua values alive for the host through registry slots, copies values out of Lua and back,
 * and makes protected calls. A Reference shares a Slot that remembers which opening of the state
 * it came from; Acquire compares that with the state's current id before the registry is touched,
 * so a use after a close or restart is refused. Function and Table build on Acquire, and Value
 * falls back to a Reference for what it cannot copy. Failed calls pass through Traceback and
 * ReportCallError to LogLuaError, which writes the engine log.
 */
#include "lua/reference.h"

#include <cmath>

#include "engine/engine_log.h"
#include "engine/main_thread.h"
#include "lua/state.h"

namespace lua {

struct Reference::Slot {
    std::shared_ptr<const StateIdentity> state;
    uint64_t id = 0;
    int ref = LUA_NOREF;
    int type = LUA_TNIL;
    bool warned = false;  // the one log line for a stale use was written

    // The shared identity changes in place while this id stays fixed. A slot made under id 3 is
    // dead once the state closes (id 0) and stays dead when it reopens under another id.
    bool live() const { return state->id == id; }
    ~Slot() {
        // Freed only in the opening that issued it: after a restart the same number can belong to
        // another value, and freeing it would release that one.
        if (live() && state->L) luaL_unref(state->L, LUA_REGISTRYINDEX, ref);
    }
};

Reference::Reference(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE) return;
    State* state = State::From(L);
    if (!state) return;
    lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above, so the caller's stack is unchanged.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_slot = std::make_shared<Slot>();
    m_slot->state = state->identity();
    m_slot->id = state->id();
    m_slot->ref = ref;
    m_slot->type = type;
}

bool Reference::valid() const {
    return m_slot && m_slot->live();
}

int Reference::type() const {
    return valid() ? m_slot->type : LUA_TNIL;
}

lua_State* Reference::Acquire() const {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (!m_slot) return nullptr;
    if (!m_slot->live()) {
        // The flag lives in the shared slot, so copies of one reference log a single line between
        // them.
        if (!m_slot->warned) {
            m_slot->warned = true;
            engine::EngineLog::Error(
                "Lua reference used after its state was closed or restarted; the use is skipped");
        }
        return nullptr;
    }
    return m_slot->state->L;
}

void Reference::Push(lua_State* L) const {
    lua_State* main = Acquire();
    // Any thread of the same state shares its registry; another state's registry would give a wrong value.
    if (!main || (L != main && (!State::From(L) || State::From(L)->identity() != m_slot->state))) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_slot->ref);
}

void Reference::PushOnMainThread(lua_State* L) const {
    // Makes no check of its own: m_slot must be set and live, which a successful Acquire() has
    // just established.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_slot->ref);
}

bool Reference::operator==(const Reference& other) const {
    // Covers copies of one reference, even stale ones, and two empty references. Separate slots
    // are compared by the Lua values they hold, so two references made independently to one table
    // are equal while their state is open.
    if (m_slot == other.m_slot) return true;
    if (!valid() || !other.valid() || m_slot->state != other.m_slot->state) return false;
    lua_State* L = m_slot->state->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_slot->ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.m_slot->ref);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

Function::Function(lua_State* L, int index)
    : Reference(lua_type(L, index) == LUA_TFUNCTION ? Reference(L, index) : Reference()) {}

bool Function::CallPushing(const std::function<int(lua_State*)>& pushArgs) const {
    lua_State* L = Acquire();
    if (!L) return false;
    // Not const, because PrepareHandler raises it from 0 to 1 when it puts the handler back in
    // slot 1; the final lua_settop then keeps the handler there.
    int base = lua_gettop(L);
    const int handler = detail::PrepareHandler(L, base);
    PushOnMainThread(L);
    // The arguments are pushed above the function before lua_pcall starts, so pushArgs must return
    // exactly the number it pushed and must not raise a Lua error. With base 1 the function is at
    // 2 and its arguments start at 3.
    const bool ok = detail::ProtectedCall(L, handler, pushArgs(L));
    lua_settop(L, base);
    return ok;
}

Table::Table(lua_State* L, int index)
    : Reference(lua_type(L, index) == LUA_TTABLE ? Reference(L, index) : Reference()) {}

size_t Table::Length() const {
    lua_State* L = Acquire();
    if (!L) return 0;
    Push(L);
    const size_t length = lua_objlen(L, -1);
    lua_pop(L, 1);
    return length;
}

std::vector<std::pair<Value, Value>> Table::Pairs() const {
    std::vector<std::pair<Value, Value>> pairs;
    lua_State* L = Acquire();
    if (!L) return pairs;
    Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Value::From never converts in place, so the key stays usable for lua_next.
        pairs.emplace_back(Value::From(L, -2), Value::From(L, -1));
        // Drops the value and leaves the key, which lua_next needs to find the next pair. At the
        // end lua_next pops the key too, leaving just the table.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return pairs;
}

// -------------------------------------------------------------------------------------------- Value

Value Value::From(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return Value();
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: {
            const double n = lua_tonumber(L, index);
            constexpr double kExact = 9007199254740992.0;  // 2^53: every integer below is exact
            // 3.0 becomes the Integer 3, while 2.5 stays a double. NaN fails the first test; the
            // infinities and 2^53 itself fail the second, so the cast stays in range.
            if (std::trunc(n) == n && std::fabs(n) < kExact) return Value(static_cast<Integer>(n));
            return Value(n);
        }
        case LUA_TSTRING: {
            size_t size = 0;
            // The explicit size keeps strings with embedded zero bytes whole.
            const char* data = lua_tolstring(L, index, &size);
            return Value(std::string(data, size));
        }
        default:
            return Value(Reference(L, index));
    }
}

void Value::Push(lua_State* L) const {
    // The case numbers are positions in Storage, here and in type(); reordering the variant would
    // change their meaning.
    switch (m_value.index()) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, std::get<bool>(m_value));
            break;
        case 2:
            // Lua numbers are doubles, so large integers can round: 2^53 + 1 arrives as 2^53.
            lua_pushnumber(L, static_cast<lua_Number>(std::get<Integer>(m_value)));
            break;
        case 3:
            lua_pushnumber(L, std::get<double>(m_value));
            break;
        case 4: {
            const std::string& s = std::get<std::string>(m_value);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        default:
            std::get<Reference>(m_value).Push(L);
            break;
    }
}

int Value::type() const {
    switch (m_value.index()) {
        case 0:
            return LUA_TNIL;
        case 1:
            return LUA_TBOOLEAN;
        case 2:
        case 3:
            return LUA_TNUMBER;
        case 4:
            return LUA_TSTRING;
        default:
            return std::get<Reference>(m_value).type();
    }
}

bool Value::truthy() const {
    if (const bool* b = std::get_if<bool>(&m_value)) return *b;
    // Zero and the empty string are true, as in Lua. A stale reference reports LUA_TNIL and so
    // counts as false.
    return type() != LUA_TNIL;
}

std::optional<double> Value::number() const {
    if (const Integer* i = std::get_if<Integer>(&m_value)) return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(&m_value)) return *d;
    return std::nullopt;
}

std::optional<Value::Integer> Value::integer() const {
    // Looks at the stored kind, not the number: a Value the host built from the double 3.0 gives
    // nothing here, though From would have stored 3 as an Integer.
    if (const Integer* i = std::get_if<Integer>(&m_value)) return *i;
    return std::nullopt;
}

std::optional<std::string> Value::string() const {
    if (const std::string* s = std::get_if<std::string>(&m_value)) return *s;
    return std::nullopt;
}

Table Value::table() const {
    const Reference* ref = std::get_if<Reference>(&m_value);
    return ref ? Table(*ref) : Table();
}

Function Value::function() const {
    const Reference* ref = std::get_if<Reference>(&m_value);
    return ref ? Function(*ref) : Function();
}

// ----------------------------------------------------------------------------------- protected calls

namespace detail {

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        // Error values other than strings and numbers have no direct text, so __tostring is tried
        // before falling back to the type name.
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the trace.
    luaL_traceback(L, L, message, 1);
    return 1;
}

void PushTraceback(lua_State* L) {
    lua_pushcfunction(L, Traceback);
}

// Logs the error message on top (with its traceback) and pops it.
void ReportCallError(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    LogLuaError(message ? message : "(error without a message)");
    // Popped only after logging, since message points into the Lua string on the stack.
    lua_pop(L, 1);
}

void LogLuaError(std::string_view text) {
    constexpr std::string_view kTrace = "\nstack traceback:";
    const size_t at = text.find(kTrace);
    std::string message = "Lua error: ";
    message.append(text.substr(0, at));
    // Splits "x\nstack traceback:..." into "Lua error: x" and a trace that starts at "stack
    // traceback:"; the + 1 skips the newline. Without a trace the whole text is the message.
    engine::EngineLog::Error(message,
                             at == std::string_view::npos ? std::string_view() : text.substr(at + 1));
}

std::vector<Value> ReadResults(lua_State* L, int first, int top) {
    std::vector<Value> results;
    // A call without results has top == first - 1 and gives an empty vector; first 2 and top 4
    // give three values.
    if (top >= first) results.reserve(static_cast<size_t>(top - first + 1));
    for (int i = first; i <= top; ++i) results.push_back(Value::From(L, i));
    return results;
}

}  // namespace detail
}  // namespace lua
