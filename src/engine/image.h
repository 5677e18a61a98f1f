#pragma once
// Images: PNG and JPEG decoding into 8-bit RGBA, PNG encoding. Pure functions, safe on any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA, 4 bytes per pixel, rows from top to bottom

    bool empty() const { return width == 0 || height == 0; }
};

// Larger images are refused before any pixel memory is taken, so a damaged header cannot ask for gigabytes.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

// Decodes a PNG or JPEG file's bytes. False with `error` set for other formats, damaged data or an image
// above the size limits.
bool DecodeImage(std::string_view bytes, Image& out, std::string& error);
// Encodes an RGBA image as PNG (the same pixels always give the same bytes).
bool EncodePng(const Image& image, std::string& out, std::string& error);

}  // namespace engine
