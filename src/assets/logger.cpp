/*
 * Builds log lines and hands them to the engine log. The templates in the header turn each
 * argument into text first, so Format() works on strings only, and a hole that asks for decimals
 * has its text parsed back into a number by Fixed().
 */
#include "assets/logger.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine_log.h"

namespace Strata {
namespace {

std::string Fixed(const std::string& number, int decimals) {
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Text that does not start with a number is returned unchanged; "1.5" with 4 decimals becomes
    // "1.5000".
    if (end == number.c_str()) return number;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

std::string Logger::FloatText(double value) {
    char buffer[64];
    // Nine significant digits are enough to restore a float exactly; a double such as
    // 12.3456789012 is cut to 12.3456789.
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string Logger::Format(std::string_view format, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t i = 0;
    while (i < format.size()) {
        const auto open = format.find('{', i);
        const auto close = open == std::string_view::npos ? open : format.find('}', open);
        // No complete hole is left, so the rest, even a lone "{", is copied after the loop.
        if (close == std::string_view::npos) break;
        const auto hole = format.substr(open + 1, close - open - 1);
        const auto colon = hole.find(':');
        const auto indexText = hole.substr(0, colon);
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        out.append(format.substr(i, open - i));
        // The index must be all digits and name an argument: "{}", "{x}" and, with two arguments,
        // "{2}" are copied with their braces.
        if (ec != std::errc() || end != indexText.data() + indexText.size() || index >= values.size()) {
            out.append(format.substr(open, close - open + 1));
        } else if (colon != std::string_view::npos && hole.size() > colon + 1 &&
                   (hole[colon + 1] == 'f' || hole[colon + 1] == 'F')) {
            // For "1:f4" the colon is at 1 and the decimals start at 3, giving 4; a bare "f" gives
            // 0 decimals.
            out += Fixed(values[index], std::atoi(std::string(hole.substr(colon + 2)).c_str()));
        } else {
            out += values[index];
        }
        // Continues behind the hole in the format, so braces inside an argument's text are never
        // taken for holes.
        i = close + 1;
    }
    out.append(format.substr(i));
    return out;
}

void Logger::T(const std::function<void()>& action, std::string_view name) {
    // A steady clock keeps the measured time right when the system time is changed meanwhile.
    const auto start = std::chrono::steady_clock::now();
    action();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    I("{0} with {1:f4}s.", name, elapsed.count());
}

void Logger::Info(const std::string& message) {
    engine::EngineLog::Log(message);
}
void Logger::Warning(const std::string& message) {
    engine::EngineLog::Warning(message);
}
void Logger::Error(const std::string& message) {
    engine::EngineLog::Error(message);
}

}  // namespace Strata
