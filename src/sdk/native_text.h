#pragma once
// Strings across the native boundary. A native text may be null, which is not the same as "".
#include <optional>
#include <string>

namespace Kvo {

using NativeText = std::optional<std::string>;

// Copies a UTF-8 string that the library allocated with malloc, then frees it; null gives no text.
NativeText TakeNativeText(char* text);
// Copies a string that the library lends for the duration of a call; null gives no text.
NativeText CopyNativeText(const char* text);

}  // namespace Kvo
