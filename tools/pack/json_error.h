#pragma once
// JSON syntax errors as an author can act on them: "FILE:LINE:COLUMN: reason".
#include <string>
#include <string_view>

namespace pack {

// Empty when `text` is valid JSON, else where and why it is not ("build.json:3:14: syntax error while
// parsing object - unexpected '}'; expected string literal").
std::string JsonSyntaxError(const std::string& file, std::string_view text);

}  // namespace pack
