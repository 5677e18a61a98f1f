/*
 * Checks the CRC-32 class against fixed values and against zlib, for text, for data given in
 * pieces and for a stream.
 */
#include "assets/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>

namespace {

TEST(CRC32, MatchesZlibForKnownInputs) {
    struct Case {
        std::string text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"", 0u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        Strata::CRC32 crc;
        crc.Accumulate(c.text);
        EXPECT_EQ(crc.crc(), c.expected) << c.text;
    }
}

TEST(CRC32, AccumulatesInPiecesAndClears) {
    std::string data(10000, '\0');
    // 31 is odd, so the bytes run through all 256 values before they repeat.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    const auto expected = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));

    Strata::CRC32 crc;
    // The arguments are data, offset and count: 3 bytes, then the other 9997, must give the CRC of
    // the whole.
    crc.Accumulate(data.data(), 0, 3);
    crc.Accumulate(data.data(), 3, data.size() - 3);
    EXPECT_EQ(crc.crc(), expected);

    // Without this the stream's bytes would be added to the sum above.
    crc.ClearCrc();
    std::istringstream stream(data);
    EXPECT_EQ(crc.Compute(stream), expected);
}

}  // namespace
