#pragma once
// UTF-8 repair for text that crosses the wire: every ill-formed sequence becomes U+FFFD, one replacement
// per maximal ill-formed subpart (the usual decoder practice), so one bad byte never costs a message.
#include <string>
#include <string_view>

namespace Zivu {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with each ill-formed subpart replaced by U+FFFD (EF BF BD); well-formed text comes back as is.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace Zivu
