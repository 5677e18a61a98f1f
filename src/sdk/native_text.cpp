/*
 * Turns C strings from the native library into owned std::string copies, keeping null apart from
 * empty text.
 */
#include "sdk/native_text.h"

#include <cstdlib>
#include <memory>

namespace Kvo {

NativeText TakeNativeText(char* text) {
    if (!text) return std::nullopt;
    // Frees the buffer even if building the string throws.
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return std::string(owned.get());
}

NativeText CopyNativeText(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

}  // namespace Kvo
