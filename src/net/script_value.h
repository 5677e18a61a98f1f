#pragma once
// Values as the scripts hand them to the game-server client: nil, booleans, numbers (doubles), int32 from
// host callers, strings and tables. The Lua binding converts Lua values into these.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Zivu {

struct ScriptTable;

struct ScriptValue {
    std::variant<std::monostate, bool, double, int32_t, std::string, std::shared_ptr<ScriptTable>> v;

    ScriptValue() = default;
    ScriptValue(bool b) : v(b) {}
    ScriptValue(double d) : v(d) {}
    ScriptValue(int32_t i) : v(i) {}
    ScriptValue(std::string s) : v(std::move(s)) {}
    ScriptValue(const char* s) : v(std::string(s)) {}
    ScriptValue(std::shared_ptr<ScriptTable> t) : v(std::move(t)) {}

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
        case 0: return "nil";
        case 1: return "boolean";
        case 2: return "number";
        case 3: return "int32";
        case 4: return "string";
        default: return "table";
    }
}

}  // namespace Zivu
