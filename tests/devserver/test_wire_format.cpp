/*
 * Checks the frame format from both ends: EncodeFrame builds a six-byte header plus body, and
 * FrameReader turns appended bytes back into bodies. Append only hands bytes in, so a caller
 * repeats Next until it stops returning Frame. Malformed input has to come back as Error or false.
 */
#include "devserver/wire_format.h"

#include <gtest/gtest.h>

namespace devserver {
namespace {

using Result = FrameReader::Result;

TEST(WireFormat, FrameHeaderIsLittleEndianLengthReservedAndFlag) {
    std::string body(300, 'x');
    std::string frame = EncodeFrame(body, false);
    ASSERT_EQ(frame.size(), kFrameHeaderSize + 300);
    // 300 is 0x012c, so the low byte 2c comes first. The explicit length 6 keeps the zero bytes,
    // at which a plain C string would end.
    EXPECT_EQ(frame.substr(0, 6), std::string("\x2c\x01\x00\x00\x00\x00", 6));
    EXPECT_EQ(frame.substr(6), body);

    std::string zipped = EncodeFrame(body, true);
    EXPECT_EQ(zipped[4], '\0');
    EXPECT_EQ(zipped[5], '\1');
    EXPECT_EQ(zipped.substr(6, 2), "\x1f\x8b");  // gzip magic
    std::string inflated;
    ASSERT_TRUE(Gunzip(zipped.substr(6), inflated));
    EXPECT_EQ(inflated, body);
}

TEST(WireFormat, ReaderCutsFramesAcrossAnyReadBoundary) {
    std::string stream =
        EncodeFrame(R"({"e":1})", false) + EncodeFrame(R"({"e":2})", true) + EncodeFrame("", false);
    // Every way of cutting the stream in two gives the same three bodies.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // A fresh reader per cut, so no bytes are left over from the previous one. The first and
        // last cuts also append an empty part.
        FrameReader reader;
        std::vector<std::string> bodies;
        std::string text;
        std::string error;
        for (std::string_view part :
             {std::string_view(stream).substr(0, cut), std::string_view(stream).substr(cut)}) {
            reader.Append(part.data(), part.size());
            while (reader.Next(text, error) == Result::Frame) bodies.push_back(text);
        }
        EXPECT_EQ(bodies, (std::vector<std::string>{R"({"e":1})", R"({"e":2})", ""})) << "cut at " << cut;
    }
}

TEST(WireFormat, TrailingZerosAreDropped) {
    FrameReader reader;
    // The length 10 is the 7 characters of JSON plus 3 zeros.
    std::string frame = EncodeFrame(std::string("{\"e\":3}\0\0\0", 10), false);
    reader.Append(frame.data(), frame.size());
    std::string text;
    std::string error;
    ASSERT_EQ(reader.Next(text, error), Result::Frame);
    EXPECT_EQ(text, R"({"e":3})");
}

TEST(WireFormat, BrokenFramesAreErrors) {
    std::string text;
    std::string error;

    FrameReader badGzip;
    std::string flagged = EncodeFrame("plain", false);
    // Marks the body as gzip although it is plain text.
    flagged[5] = '\1';
    badGzip.Append(flagged.data(), flagged.size());
    EXPECT_EQ(badGzip.Next(text, error), Result::Error);

    FrameReader huge;
    // Announces 4294967295 bytes and sends none: the length alone must be refused, not waited for.
    std::string header("\xff\xff\xff\xff\x00\x00", 6);
    huge.Append(header.data(), header.size());
    EXPECT_EQ(huge.Next(text, error), Result::Error);
    EXPECT_NE(error, "");

    std::string cutShort;
    // Eight bytes do not even cover gzip's ten-byte header.
    EXPECT_FALSE(Gunzip(Gzip("some text").substr(0, 8), cutShort));
}

}  // namespace
}  // namespace devserver
