#include "json_error.h"

#include <nlohmann/json.hpp>

namespace pack {
namespace {

// The reason of a parse error without the library's prefix "[json.exception.parse_error.101] parse error
// at line 3, column 14: ".
std::string Reason(const std::string& what) {
    const std::size_t at = what.find(": ");
    return at == std::string::npos ? what : what.substr(at + 2);
}

// Line and column (from 1) of the byte at `position` (from 1, as the parser counts it).
std::string Place(std::string_view text, std::size_t position) {
    const std::size_t end = std::min(position == 0 ? 0 : position - 1, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

std::string JsonSyntaxError(const std::string& file, std::string_view text) {
    if (nlohmann::json::accept(text)) return "";
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        return "";
    } catch (const nlohmann::json::parse_error& e) {
        return file + ":" + Place(text, e.byte) + ": " + Reason(e.what());
    }
}

}  // namespace pack
