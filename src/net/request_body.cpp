/*
 * Turns script values into the JSON body of one request. BuildRequestBody walks the flat argument
 * list as key/value pairs and builds "p" from them; a table given as a value becomes an array
 * through TableToArray, and tables nested in it become objects through AnalyzeTableToJson and
 * AddMember, which call each other down to the leaves. Numbers leave as int32. A number out of
 * range refuses the request when it is an argument itself, but is just left out inside a table.
 */
#include "net/request_body.h"

#include <cmath>
#include <limits>

namespace Zivu {
namespace {

// Converts one value; false for values that are left out (nil and unsupported types).
bool ScalarToJson(const ScriptValue& value, Json& out) {
    if (auto* d = std::get_if<double>(&value.v)) {
        const auto i = ToInt32(*d);
        if (!i) return false;
        out = *i;
    } else if (auto* s = std::get_if<std::string>(&value.v)) {
        out = *s;
    } else if (auto* i = std::get_if<int32_t>(&value.v)) {
        out = *i;
    } else {
        // Booleans end here too. A table would as well, so both callers take tables out before
        // they call this.
        return false;
    }
    return true;
}

std::string KeyText(const ScriptValue& key) {
    if (auto* s = std::get_if<std::string>(&key.v)) return *s;
    if (auto* i = std::get_if<int32_t>(&key.v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&key.v)) {
        // Whole numbers lose their fraction, so 3.0 gives "3", the same name as the string key
        // "3". Under 1e15 the cast is exact; 1.5 and larger numbers use the JSON number text.
        if (std::trunc(*d) == *d && std::abs(*d) < 1e15) return std::to_string(static_cast<long long>(*d));
        return Json(*d).dump();
    }
    if (auto* b = std::get_if<bool>(&key.v)) return *b ? "true" : "false";
    return "table";
}

// Assigning through [] means a repeated name keeps its first position and takes the last value.
void AddMember(Json& object, const std::string& name, const ScriptValue& value) {
    if (auto* t = std::get_if<std::shared_ptr<ScriptTable>>(&value.v)) {
        object[name] = AnalyzeTableToJson(**t);
        return;
    }
    Json converted;
    // The member is created only after the conversion succeeds, so a dropped value leaves no null
    // behind.
    if (ScalarToJson(value, converted)) object[name] = std::move(converted);
}

// A table argument: the JSON array of elements 1..n; nested tables become objects.
Json TableToArray(const ScriptTable& table) {
    Json array = Json::array();
    for (const ScriptValue& element : table.array) {
        if (auto* t = std::get_if<std::shared_ptr<ScriptTable>>(&element.v)) {
            array.push_back(AnalyzeTableToJson(**t));
            continue;
        }
        Json converted;
        // A dropped element closes the gap: 1, nil, 3 gives [1,3]. In an object the same table
        // keeps its numbering, as "1" and "3".
        if (ScalarToJson(element, converted)) array.push_back(std::move(converted));
    }
    return array;
}

}  // namespace

std::optional<int32_t> ToInt32(double number) {
    const double rounded = std::nearbyint(number);  // the default rounding mode takes halves to even
    // Written as a negated range test so that NaN, which fails both comparisons, gives none. The
    // test follows the rounding: 2147483647.4 passes, 2147483647.5 rounds up to 2147483648 and
    // does not.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

Json AnalyzeTableToJson(const ScriptTable& table) {
    Json object = Json::object();
    for (size_t i = 0; i < table.array.size(); ++i) AddMember(object, std::to_string(i + 1), table.array[i]);
    for (const auto& [key, value] : table.hash) AddMember(object, KeyText(key), value);
    return object;
}

std::optional<Json> BuildRequestBody(int32_t requestEvent, int32_t callId,
                                     const std::vector<ScriptValue>& arguments, BodyError& error) {
    // The even count is what keeps arguments[k + 1] in range in the loop below.
    if (arguments.size() % 2 != 0) {
        error = {true, "ZivuClient: 参数个数不正确，应为2的整数倍"};
        return std::nullopt;
    }
    Json body = Json::object();
    body["e"] = requestEvent;
    body["c"] = callId;
    // Without arguments the body has no "p" member at all, not an empty one.
    if (arguments.empty()) return body;
    Json p = Json::object();
    for (size_t k = 0; k < arguments.size(); k += 2) {
        const auto* key = std::get_if<std::string>(&arguments[k].v);
        if (!key) {
            error = {false, "=====----不支持的数据对象类型 " + std::string(arguments[k].typeName())};
            return std::nullopt;
        }
        const ScriptValue& value = arguments[k + 1];
        if (value.isNil()) {
            // k is the key's position in the flat list, so a nil in the third pair is logged as 4.
            error = {false, std::to_string(requestEvent) + " param is null : " + std::to_string(k)};
            return std::nullopt;
        }
        if (auto* d = std::get_if<double>(&value.v)) {
            const auto i = ToInt32(*d);
            if (!i) {
                error = {false, "ZivuClient: number " + Json(*d).dump() + " of \"" + *key +
                                    "\" is outside the int32 range"};
                return std::nullopt;
            }
            p[*key] = *i;
        } else if (auto* s = std::get_if<std::string>(&value.v)) {
            p[*key] = *s;
        } else if (auto* i = std::get_if<int32_t>(&value.v)) {
            p[*key] = *i;
        } else if (auto* t = std::get_if<std::shared_ptr<ScriptTable>>(&value.v)) {
            p[*key] = TableToArray(**t);
        } else {
            error = {false, "=====----不支持的数据对象类型 " + std::string(value.typeName())};
            return std::nullopt;
        }
    }
    body["p"] = std::move(p);
    return body;
}

}  // namespace Zivu
