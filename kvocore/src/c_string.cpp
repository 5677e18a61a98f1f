#include "c_string.h"

#include <cstdlib>
#include <cstring>

namespace kvocore {

char* CopyToC(std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

char* CopyToC(const std::optional<std::string>& text) {
    return text ? CopyToC(*text) : nullptr;
}

}  // namespace kvocore
