#pragma once
// Values as the scripts hand them to the game-server client: nil, booleans, numbers (doubles), int32 from
// host callers, strings, tables, and values of other script types (functions, userdata), kept by type name
// so the client can refuse them. The Lua binding converts Lua values into these.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Zivu {

struct ScriptTable;

// A script value of a type the client takes nowhere (a function, userdata, a coroutine).
struct ScriptUnsupported {
    std::string typeName;
};

struct ScriptValue {
    std::variant<std::monostate, bool, double, int32_t, std::string, std::shared_ptr<ScriptTable>,
                 ScriptUnsupported>
        v;

    ScriptValue() = default;
    ScriptValue(bool b) : v(b) {}
    ScriptValue(double d) : v(d) {}
    ScriptValue(int32_t i) : v(i) {}
    ScriptValue(std::string s) : v(std::move(s)) {}
    ScriptValue(const char* s) : v(std::string(s)) {}
    ScriptValue(std::shared_ptr<ScriptTable> t) : v(std::move(t)) {}
    ScriptValue(ScriptUnsupported u) : v(std::move(u)) {}

    bool isNil() const { return std::holds_alternative<std::monostate>(v); }
    const char* typeName() const;
};

// A script table: its sequence part (elements 1..n, nil holes allowed) and its other keys, both in the
// table's iteration order.
struct ScriptTable {
    std::vector<ScriptValue> array;
    std::vector<std::pair<ScriptValue, ScriptValue>> hash;
};

inline const char* ScriptValue::typeName() const {
    switch (v.index()) {
        case 0:
            return "nil";
        case 1:
            return "boolean";
        case 2:
            return "number";
        case 3:
            return "int32";
        case 4:
            return "string";
        case 5:
            return "table";
        default:
            return std::get<ScriptUnsupported>(v).typeName.c_str();
    }
}

}  // namespace Zivu
