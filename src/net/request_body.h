#pragma once
// The request body {"e", "c", "p"} and the conversions of script values into it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "net/script_value.h"

namespace Zivu {

using Json = nlohmann::ordered_json;

// The nearest int32 of a script number, halves to even; none outside the int32 range.
std::optional<int32_t> ToInt32(double number);

// A table as a JSON object: one member per key, sequence and other keys alike, in iteration order.
Json AnalyzeTableToJson(const ScriptTable& table);

// Builds the body for one request; on a bad argument list returns none with the log line's text and
// level in `error` / `warning`.
struct BodyError {
    bool warning = false;
    std::string text;
};
std::optional<Json> BuildRequestBody(int32_t requestEvent, int32_t callId,
                                     const std::vector<ScriptValue>& arguments, BodyError& error);

}  // namespace Zivu
