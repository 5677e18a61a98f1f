#pragma once
// Number conversions of the manifest and version file readers. The single-number forms give 0 for text
// that is not a number (blanks around the digits allowed); IntArrayValue is strict and reports the
// first piece that is not an int32.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

class StringExtensions {
  public:
    static std::int32_t IntValue(std::string_view text);
    static std::uint32_t UIntValue(std::string_view text);
    static std::uint64_t ULongValue(std::string_view text);
    static std::uint8_t ByteValue(std::string_view text);
    // True when `text` is a whole decimal number (sign and blanks allowed) that does not fit an int32:
    // the readers refuse such a field rather than read it as 0.
    static bool IsOutOfIntRange(std::string_view text);

    // Splits `text` on `split`, drops empty pieces and converts each one. Appends to `out`; on a piece
    // that is not an int32 returns an error naming it (what was converted before stays in `out`).
    static std::string IntArrayValue(std::string_view text, char split, std::vector<std::int32_t>& out);

    static std::string Join(std::string_view separator, std::span<const std::int32_t> values);
    static std::string Join(std::string_view separator, std::span<const std::string> values);
};

// Reads a run of plain decimal digits (at most 9) at `p`, for the hot loops of the manifest reader.
// False, with `p` unchanged, when there are no digits, too many, or the run is followed by anything but
// `stop` or the end; the caller then takes the general conversion.
inline bool ReadDigits(const char*& p, const char* end, char stop, std::int32_t& out) {
    static_assert(std::endian::native == std::endian::little, "the lowest address must be the lowest byte");
    if (end - p >= 8) {
        // Eight bytes at once: each byte minus '0' is a digit when it is at most 9 (a borrow only
        // spoils the bytes after the first that is not a digit).
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word - 0x3030303030303030ull;
        const std::uint64_t flags = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
        if (flags) {
            const int digits = std::countr_zero(flags) / 8;
            if (digits == 0 || p[digits] != stop) return false;
            // The digits moved to the top (leading zeros below), then combined in pairs, fours, eights.
            std::uint64_t v = x << (64 - 8 * digits);
            v = v * 10 + (v >> 8);
            v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
                 ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
                32;
            out = static_cast<std::int32_t>(v);
            p += digits;
            return true;
        }
    }
    const char* q = p;
    std::int32_t value = 0;
    // Nine digits always fit an int32; a longer run is left to the general form, unread.
    while (q < end && q - p < 9) {
        const auto digit = static_cast<unsigned>(*q - '0');
        if (digit > 9) break;
        value = value * 10 + static_cast<std::int32_t>(digit);
        ++q;
    }
    if (q == p || (q < end && *q != stop)) return false;
    out = value;
    p = q;
    return true;
}

// Position of the first `c` in `text`, or npos; eight bytes per step, for the short fields of manifests.
inline std::size_t FindByte(std::string_view text, char c) {
    static_assert(std::endian::native == std::endian::little, "the lowest address must be the lowest byte");
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t x = word ^ pattern;
        // A zero byte of x is a byte equal to c; the lowest flagged byte is always a true match.
        const std::uint64_t found = (x - kOnes) & ~x & kHighs;
        if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    for (; i < text.size(); ++i)
        if (text[i] == c) return i;
    return std::string_view::npos;
}

// Position of the first byte of `text` equal to `a` or `b`, or npos; eight bytes per step.
inline std::size_t FindEither(std::string_view text, char a, char b) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t patternA = kOnes * static_cast<unsigned char>(a);
    const std::uint64_t patternB = kOnes * static_cast<unsigned char>(b);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t x = word ^ patternA;
        const std::uint64_t y = word ^ patternB;
        // As in FindByte, the lowest flagged byte is always a true match.
        const std::uint64_t found = (((x - kOnes) & ~x) | ((y - kOnes) & ~y)) & kHighs;
        if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    for (; i < text.size(); ++i)
        if (text[i] == a || text[i] == b) return i;
    return std::string_view::npos;
}

// Number of bytes equal to `c` in `text`, sixteen bytes per step (the compiler's vector types become
// SSE2 or NEON instructions).
inline std::size_t CountByte(std::string_view text, char c) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    std::size_t count = 0;
    const Bytes pattern = Bytes{} + static_cast<unsigned char>(c);
    while (left >= 16) {
        // Byte lanes count up to 255 matches each before they are added up.
        Bytes lanes{};
        for (int round = 0; round < 255 && left >= 16; ++round, p += 16, left -= 16) {
            Bytes block;
            std::memcpy(&block, p, 16);
            lanes -= reinterpret_cast<Bytes>(block == pattern);  // a match is all ones: -1
        }
        for (int i = 0; i < 16; ++i) count += lanes[i];
    }
    for (; left > 0; ++p, --left) count += *p == static_cast<unsigned char>(c);
    return count;
}

// Cuts `text` at every `separator`, empty pieces kept, into the first `out.size()` pieces; pieces past
// those are not read. Returns the number of pieces stored.
std::size_t SplitInto(std::string_view text, char separator, std::span<std::string_view> out);

}  // namespace Strata
