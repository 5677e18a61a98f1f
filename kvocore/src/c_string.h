#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvocore {

// A malloc'd, NUL-terminated copy for the caller to free; NULL only when out of memory.
char* CopyToC(std::string_view text);
inline char* CopyToC(const std::string& text) {
    return CopyToC(std::string_view(text));
}
// As CopyToC, or NULL for "none".
char* CopyToC(const std::optional<std::string>& text);

// A string argument of the C interface; NULL reads as "".
inline std::string_view Arg(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

}  // namespace kvocore
