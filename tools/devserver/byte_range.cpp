/*
 * Turns a Range header value into inclusive offsets that lie within the file. The text is split at
 * its dash and each side read as a number, then the pair is checked for form first and against the
 * file size second; `out` is written only for Partial.
 */
#include "devserver/byte_range.h"

#include <charconv>
#include <optional>

namespace devserver {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The whole text must be digits: from_chars takes no sign for an unsigned type, and a rest such as
// the "x" of "12x" or a value beyond 64 bits gives nothing.
std::optional<uint64_t> ParseOffset(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

RangeRequest ParseRangeHeader(std::string_view header, uint64_t size, ByteRange& out) {
    header = Trim(header);
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit)) return RangeRequest::Whole;
    std::string_view rangeText = Trim(header.substr(kUnit.size()));
    size_t dash = rangeText.find('-');
    if (rangeText.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return RangeRequest::Whole;
    std::string_view firstText = Trim(rangeText.substr(0, dash));
    std::string_view lastText = Trim(rangeText.substr(dash + 1));

    if (firstText.empty()) {  // suffix form "-N": the last N bytes
        std::optional<uint64_t> suffix = ParseOffset(lastText);
        if (!suffix) return RangeRequest::Whole;
        if (*suffix == 0 || size == 0) return RangeRequest::Unsatisfiable;
        // With size 1000, "-200" gives 800 to 999, and "-5000" gives the whole file, 0 to 999.
        out = {*suffix >= size ? 0 : size - *suffix, size - 1};
        return RangeRequest::Partial;
    }
    std::optional<uint64_t> first = ParseOffset(firstText);
    std::optional<uint64_t> last =
        lastText.empty() ? std::optional<uint64_t>(UINT64_MAX) : ParseOffset(lastText);
    // Tested before the size, so "5-2" is malformed (Whole) even for a file of 3 bytes.
    if (!first || !last || *last < *first) return RangeRequest::Whole;
    // Also catches the empty file, so size - 1 below cannot wrap around. An open end such as
    // "500-" carries UINT64_MAX and is cut to the last byte there.
    if (*first >= size) return RangeRequest::Unsatisfiable;
    out = {*first, *last >= size ? size - 1 : *last};
    return RangeRequest::Partial;
}

}  // namespace devserver
