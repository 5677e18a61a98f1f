/*
 * Converts values between the Lua stack and two C++ forms: JSON, in both directions, and script
 * values, from Lua only. Each direction is a recursive walk that carries a depth, so a table that
 * contains itself ends at kMaxPayloadDepth instead of exhausting the stack. Going to Lua, values
 * that are too deep are replaced by the null sentinel and logged; coming from Lua, they throw.
 * Each walk that succeeds leaves the stack balanced, apart from the one value a push adds.
 */
#include "net/lua_payload.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/engine_log.h"

namespace Zivu {
namespace {

// 2^63, which a double holds exactly. Whole numbers strictly below it in magnitude fit int64_t;
// casting a larger one would be undefined behaviour.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::string TypeName(lua_State* L, int index) {
    return lua_typename(L, lua_type(L, index));
}

// ----------------------------------------------------------------------------------- JSON payloads to Lua

void PushValue(lua_State* L, const Json& value, int depth, bool& tooDeep) {
    // The outermost value has depth 0, so kMaxPayloadDepth nested containers pass and the next one
    // becomes the sentinel. Scalars are not limited. The flag travels by reference up to
    // PushPayload.
    if (value.is_structured() && depth >= kMaxPayloadDepth) {
        tooDeep = true;
        PushNull(L);
        return;
    }
    switch (value.type()) {
        case Json::value_t::object:
            // Room for the table, a key and a value. Each level asks again, because recursion
            // keeps the outer tables on the stack and Lua guarantees only a small number of free
            // slots.
            lua_checkstack(L, 3);
            lua_createtable(L, 0, static_cast<int>(value.size()));
            for (auto member = value.begin(); member != value.end(); ++member) {
                const std::string& name = member.key();
                lua_pushlstring(L, name.data(), name.size());
                PushValue(L, member.value(), depth + 1, tooDeep);
                lua_rawset(L, -3);
            }
            return;
        case Json::value_t::array: {
            lua_checkstack(L, 2);
            lua_createtable(L, static_cast<int>(value.size()), 0);
            int i = 0;
            for (const Json& element : value) {
                PushValue(L, element, depth + 1, tooDeep);
                // A null element was pushed as the sentinel and not as nil, so it leaves no hole:
                // [1, null, 3] becomes a table of length 3.
                lua_rawseti(L, -2, ++i);
            }
            return;
        }
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case Json::value_t::boolean:
            lua_pushboolean(L, value.get<bool>());
            return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            // Integers go through double too, so those beyond 2^53 may be rounded.
            lua_pushnumber(L, value.get<double>());
            return;
        default:  // null (binary and discarded values do not come out of the parser)
            PushNull(L);
            return;
    }
}

// ------------------------------------------------------------------------------------ Lua values to JSON

std::string KeyText(lua_State* L, int index) {
    // Gives a table key its JSON name: "a" stays "a", 3 becomes "3" without a decimal point, 1.5
    // becomes "1.5", and a boolean key throws.
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t size = 0;
        const char* data = lua_tolstring(L, index, &size);
        return std::string(data, size);
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, index);
        if (std::trunc(d) == d && std::fabs(d) < kTwoTo63) return std::to_string(static_cast<long long>(d));
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", d);
        return text;
    }
    throw std::runtime_error("a table key of type " + TypeName(L, index) + " has no JSON name");
}

// The table's keys are exactly 1..n with n > 0.
bool IsSequence(lua_State* L, int table) {
    // The length alone proves nothing, as Lua may report any border of a table with holes, so the
    // keys are counted too. Keys are unique; n whole-number keys within 1..n must therefore be all
    // of them. For {10, 20, x = 1} n is 2 and the key x makes it false.
    const size_t n = lua_objlen(L, table);
    if (n == 0) return false;
    size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // Drops the value and leaves the key on top, where both the test below and the next
        // lua_next need it.
        lua_pop(L, 1);
        ++count;
        const bool inSequence = lua_type(L, -1) == LUA_TNUMBER && [&] {
            const double d = lua_tonumber(L, -1);
            return std::trunc(d) == d && d >= 1 && d <= static_cast<double>(n);
        }();
        if (!inSequence || count > n) {
            // Leaving early must remove the key, which lua_next would otherwise have consumed.
            lua_pop(L, 1);
            return false;
        }
    }
    return count == n;
}

Json TableToJson(lua_State* L, int table, int depth);

Json ValueToJson(lua_State* L, int index, int depth) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            return nullptr;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0;
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, index);
            // Whole numbers become JSON integers, so 3 is written as 3 and not 3.0. Fractions, NaN
            // and infinities fail the test and stay doubles.
            if (std::trunc(d) == d && std::fabs(d) < kTwoTo63) return static_cast<int64_t>(d);
            return d;
        }
        case LUA_TSTRING: {
            size_t size = 0;
            const char* data = lua_tolstring(L, index, &size);
            return std::string(data, size);
        }
        case LUA_TTABLE:
            return TableToJson(L, index, depth + 1);
        default:
            if (IsNull(L, index)) return nullptr;
            throw std::runtime_error("a " + TypeName(L, index) + " cannot be sent as JSON");
    }
}

Json TableToJson(lua_State* L, int table, int depth) {
    if (depth > kMaxPayloadDepth)
        throw std::runtime_error("tables nested too deeply (a table inside itself?)");
    // The pushes below would shift a relative index. With five values on the stack, -1 becomes 5
    // and keeps naming the table.
    if (table < 0) table = lua_gettop(L) + table + 1;
    lua_checkstack(L, 3);
    if (IsSequence(L, table)) {
        Json array = Json::array();
        const int n = static_cast<int>(lua_objlen(L, table));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, table, i);
            array.push_back(ValueToJson(L, -1, depth));
            lua_pop(L, 1);
        }
        return array;
    }
    Json object = Json::object();
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // lua_next leaves the key at -2 and the value at -1. The keys 1 and "1" share the JSON
        // name "1", so in a mixed table the one visited later wins.
        object[KeyText(L, -2)] = ValueToJson(L, -1, depth);
        lua_pop(L, 1);
    }
    return object;
}

// ---------------------------------------------------------------------------- Lua values to script values

ScriptValue ToScript(lua_State* L, int index, int depth);

std::shared_ptr<ScriptTable> ToScriptTable(lua_State* L, int table, int depth) {
    if (depth > kMaxPayloadDepth)
        throw std::runtime_error("tables nested too deeply (a table inside itself?)");
    if (table < 0) table = lua_gettop(L) + table + 1;
    lua_checkstack(L, 3);
    auto out = std::make_shared<ScriptTable>();
    const size_t n = lua_objlen(L, table);
    out->array.reserve(n);
    // Positions 1..n go to the array part, holes included as empty values, so indices survive. The
    // second pass skips these keys and puts the rest into the hash part, whose order is that of
    // lua_next and not fixed.
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, table, static_cast<int>(i));
        out->array.push_back(ToScript(L, -1, depth));
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const bool inSequence = lua_type(L, -2) == LUA_TNUMBER && [&] {
            const double d = lua_tonumber(L, -2);
            return std::trunc(d) == d && d >= 1 && d <= static_cast<double>(n);
        }();
        if (!inSequence) out->hash.emplace_back(ToScript(L, -2, depth), ToScript(L, -1, depth));
        lua_pop(L, 1);
    }
    return out;
}

// Reads by type, never through lua_tolstring on a number: that would turn a key into a string in place
// and break lua_next.
ScriptValue ToScript(lua_State* L, int index, int depth) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0;
        case LUA_TNUMBER:
            return static_cast<double>(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t size = 0;
            const char* data = lua_tolstring(L, index, &size);
            return std::string(data, size);
        }
        case LUA_TTABLE:
            return ToScriptTable(L, index, depth + 1);
        default:
            // Unlike ValueToJson this does not throw; the type's name is kept in the result for
            // whoever consumes it.
            return ScriptUnsupported{TypeName(L, index)};
    }
}

}  // namespace

void PushNull(lua_State* L) {
    // Light userdata compares by address, so every sentinel pushed equals Zivu.null in a script.
    lua_pushlightuserdata(L, nullptr);
}

bool IsNull(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == nullptr;
}

void PushPayload(lua_State* L, const Json& payload) {
    // A payload that is null as a whole reads as nil; only nulls inside a container become the
    // sentinel.
    if (payload.is_null()) {
        lua_pushnil(L);
        return;
    }
    bool tooDeep = false;
    PushValue(L, payload, 0, tooDeep);
    // Logged once per payload, however many values were cut.
    if (tooDeep)
        engine::EngineLog::Error("Zivu: payload nested deeper than " + std::to_string(kMaxPayloadDepth) +
                                 " levels; the deeper values read as null");
}

Json ToJson(lua_State* L, int index) {
    return ValueToJson(L, index, 0);
}

ScriptValue ToScriptValue(lua_State* L, int index) {
    return ToScript(L, index, 0);
}

}  // namespace Zivu
