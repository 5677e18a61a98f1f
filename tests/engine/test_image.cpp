/*
 * Runs images through EncodePng and DecodeImage entirely in memory, with inputs made by two small
 * generators. An Image holds its width, its height and four bytes per pixel, row by row. Both
 * calls return false with a reason on failure, and the tests cover exact round trips, lossy JPEG
 * input, damaged bytes and refused sizes.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>  // JPEG test input; the implementation is the engine's

#include "engine/image.h"

namespace {
using namespace engine;

// Values are cut to a byte and wrap on larger images: at x = 8 the red value 320 becomes 64. Alpha
// varies with x too, so a codec that dropped or fixed it would fail the round trip.
Image Gradient(int w, int h) {
    Image image{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y), uint8_t(255 - x)});
    return image;
}

// One flat colour, so that JPEG loss stays small and a single pixel can stand for the whole image.
std::string Jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            // The encoder may hand over its output in several pieces, so each one is appended to
            // the string passed as context.
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, w, h, 3, rgb.data(), 95);
    return out;
}

TEST(Image, PngRoundTripIsLosslessAndDeterministic) {
    const Image source = Gradient(5, 3);
    std::string png, again, error;
    ASSERT_TRUE(EncodePng(source, png, error)) << error;
    ASSERT_TRUE(EncodePng(source, again, error)) << error;
    // Equal input must give equal bytes, so nothing that changes between runs may enter the file.
    EXPECT_EQ(png, again);
    Image decoded;
    ASSERT_TRUE(DecodeImage(png, decoded, error)) << error;
    EXPECT_EQ(decoded.width, 5);
    EXPECT_EQ(decoded.height, 3);
    EXPECT_EQ(decoded.pixels, source.pixels);
}

TEST(Image, DecodesJpegIntoRgba) {
    Image decoded;
    std::string error;
    ASSERT_TRUE(DecodeImage(Jpeg(16, 8, 200, 100, 50), decoded, error)) << error;
    ASSERT_EQ(decoded.width, 16);
    ASSERT_EQ(decoded.height, 8);
    ASSERT_EQ(decoded.pixels.size(), 16u * 8 * 4);
    // JPEG is lossy, so the colours are only close. It stores no alpha, which the decoder must
    // fill in as exactly 255.
    EXPECT_NEAR(decoded.pixels[0], 200, 6);
    EXPECT_NEAR(decoded.pixels[1], 100, 6);
    EXPECT_NEAR(decoded.pixels[2], 50, 6);
    EXPECT_EQ(decoded.pixels[3], 255);
}

// Every prefix and a run of damaged copies of a PNG and a JPEG: decoding fails cleanly or succeeds, never
// crashes, and a failure always says why.
TEST(Image, DamagedDataNeverCrashes) {
    std::string png, error;
    ASSERT_TRUE(EncodePng(Gradient(9, 7), png, error));
    for (const std::string& file : {png, Jpeg(24, 24, 10, 220, 30)}) {
        // Starts at the empty prefix and stops one byte short of the whole file.
        for (size_t n = 0; n < file.size(); ++n) {
            Image out;
            std::string why;
            // Success is allowed too, since a cut near the end can leave the pixels readable. What
            // fails the test is a refusal without a reason.
            EXPECT_TRUE(DecodeImage(std::string_view(file).substr(0, n), out, why) || !why.empty());
        }
        // Leaves the first 8 bytes, the PNG signature, alone so that the damage reaches the
        // decoder behind the format check. Steps of 3 keep the number of decodes down.
        for (size_t at = 8; at < file.size(); at += 3) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            Image out;
            std::string why;
            EXPECT_TRUE(DecodeImage(damaged, out, why) || !why.empty());
        }
    }
}

TEST(Image, RefusesOtherFormatsAndOversizeHeadersAndBadInput) {
    std::string png, error;
    ASSERT_TRUE(EncodePng(Gradient(1, 1), png, error));
    // Patches only the header of a valid 1x1 file, so the claimed size no longer fits the pixel
    // data or the header's checksum.
    auto withSize = [&](uint32_t w, uint32_t h) {
        std::string s = png;  // IHDR width and height, big-endian, at bytes 16 and 20
        for (int i = 0; i < 4; ++i) {
            // The highest byte goes first: 12000 is 0x2EE0 and is written as 00 00 2E E0.
            s[16 + i] = static_cast<char>(w >> (24 - 8 * i));
            s[20 + i] = static_cast<char>(h >> (24 - 8 * i));
        }
        return s;
    };
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"GIF89a....", "not a PNG or JPEG image"},
        {"", "not a PNG or JPEG image"},
        {withSize(100000, 1), "damaged image"},
        {withSize(12000, 12000), "exceeds the size limit"},
    };
    for (const auto& c : cases) {
        Image out;
        std::string why;
        EXPECT_FALSE(DecodeImage(c.bytes, out, why));
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
    std::string out;
    // 2 x 2 pixels need 16 bytes and this image has 15, so the encoder must check the buffer
    // before it reads from it.
    EXPECT_FALSE(EncodePng(Image{2, 2, std::vector<uint8_t>(15)}, out, error));
    EXPECT_FALSE(EncodePng(Image{}, out, error));
}

}  // namespace
