/*
 * Converts and cuts delimited text, taking a short route for plain digits and a general one for
 * the rest. Parse and ReadDigits handle runs of up to nine digits; signs, blanks and longer
 * numbers end up in ParseGeneral. The single-number forms turn a failure into 0, while
 * IntArrayValue returns it as text. No state is kept between calls.
 */
#include "assets/string_extensions.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace Strata {
namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    // For text of blanks only, substr would otherwise start at npos and throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Parses a whole decimal number with an optional sign; false when the text is not one or overflows.
template <class T>
bool ParseGeneral(std::string_view text, T& out) {
    text = Trim(text);
    // from_chars takes no leading '+', so it is removed here. The digit test then refuses "+-5",
    // which would otherwise be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    }
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character it cannot use: "12a" yields 12 with `end` short of
    // the text, and is refused.
    return ec == std::errc() && end == text.data() + text.size();
}

// Manifests hold millions of plain digit runs: read those directly and leave signs, blanks and
// overflow to the general form.
template <class T>
bool Parse(std::string_view text, T& out) {
    // Nine digits give at most 999,999,999, which fits 32 bits, so the loop below needs no
    // overflow test.
    if (text.empty() || text.size() > 9) return ParseGeneral(text, out);
    std::uint32_t value = 0;
    for (const char c : text) {
        // Characters below '0' wrap to huge unsigned values, so one comparison catches both sides
        // of the digit range.
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit > 9) return ParseGeneral(text, out);
        value = value * 10 + digit;
    }
    if constexpr (sizeof(T) == 1) {
        // "300" is refused, so ByteValue gives 0 rather than the truncated 44.
        if (value > 255) return false;
    }
    out = static_cast<T>(value);
    return true;
}

template <class T>
T ValueOrZero(std::string_view text) {
    T value{};
    // A failed parse may have written to `value` (12 for " 12a"), so the zero is made anew.
    return Parse(text, value) ? value : T{};
}

}  // namespace

std::int32_t StringExtensions::IntValue(std::string_view text) {
    return ValueOrZero<std::int32_t>(text);
}
std::uint32_t StringExtensions::UIntValue(std::string_view text) {
    return ValueOrZero<std::uint32_t>(text);
}
std::uint64_t StringExtensions::ULongValue(std::string_view text) {
    return ValueOrZero<std::uint64_t>(text);
}
std::uint8_t StringExtensions::ByteValue(std::string_view text) {
    return ValueOrZero<std::uint8_t>(text);
}

bool StringExtensions::IsOutOfIntRange(std::string_view text) {
    std::int32_t narrow = 0;
    std::int64_t wide = 0;
    if (Parse(text, narrow)) return false;
    // "3000000000" fails as an int32 but fits an int64, so it is out of range; "abc" fails both
    // and the digit test below.
    if (ParseGeneral(text, wide)) return true;
    // Longer than an int64: still a number when it is all digits after an optional sign.
    text = Trim(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string StringExtensions::IntArrayValue(std::string_view text, char split,
                                            std::vector<std::int32_t>& out) {
    if (text.empty()) return {};
    // Separators plus one is the most pieces there can be: "1,2,3" gives 2 + 1 = 3.
    out.reserve(out.size() + CountByte(text, split) + 1);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        std::int32_t value = 0;
        if (*p == split) {
            ++p;  // an empty piece
        } else if (ReadDigits(p, end, split, value)) {
            out.push_back(value);
            if (p < end) ++p;
        } else {
            // ReadDigits left `p` at the start of the piece. Pieces such as "-5" or the ten digits
            // of "2147483647" are converted here; a piece of blanks only is an error.
            const char* cut = p;
            while (cut < end && *cut != split) ++cut;
            const std::string_view piece(p, static_cast<std::size_t>(cut - p));
            if (!Parse(piece, value)) return std::string("'").append(piece).append("' is not an int32");
            out.push_back(value);
            p = cut < end ? cut + 1 : end;
        }
    }
    return {};
}

std::string StringExtensions::Join(std::string_view separator, std::span<const std::int32_t> values) {
    std::string text;
    // The separator goes before each item but the first, so an empty list gives an empty text.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += separator;
        text += std::to_string(values[i]);
    }
    return text;
}

std::string StringExtensions::Join(std::string_view separator, std::span<const std::string> values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += separator;
        text += values[i];
    }
    return text;
}

std::size_t SplitInto(std::string_view text, char separator, std::span<std::string_view> out) {
    std::size_t count = 0;
    // With room for two, "a,b,c" stores "a" and "b" and returns 2. "a," gives "a" and an empty
    // piece, and an empty text gives one empty piece.
    while (count < out.size()) {
        const auto cut = FindByte(text, separator);
        if (cut == std::string_view::npos) {
            out[count++] = text;
            break;
        }
        out[count++] = text.substr(0, cut);
        text.remove_prefix(cut + 1);
    }
    return count;
}

}  // namespace Strata
