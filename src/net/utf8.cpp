/*
 * Checks and repairs UTF-8 with one classifier, SequenceAt, which both public functions step
 * through the text. It reports either a whole sequence to accept or the length of a bad piece to
 * skip, so validation and repair agree on what is well formed.
 */
#include "net/utf8.h"

namespace Zivu {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `bad` = the length of the ill-formed subpart.
size_t SequenceAt(std::string_view text, size_t at, size_t& bad) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // At least one byte is always consumed, which keeps the repair loop moving.
    bad = 1;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return 0;
        const unsigned char b = byte(at + i);
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) return 0;
        // Counts the bytes accepted so far. F0 90 41 fails at the third byte with bad = 2, so the
        // repair writes one U+FFFD and reads 41 again as "A". Text that ends inside a sequence is
        // handled alike.
        bad = i + 1;
    }
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    size_t bad = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t n = SequenceAt(text, at, bad);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    size_t bad = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t n = SequenceAt(text, at, bad);
        if (n == 0) {
            out += kReplacement;
            at += bad;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

}  // namespace Zivu
