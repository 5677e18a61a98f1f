/*
 * Converts between PNG or JPEG bytes and an Image of four bytes per pixel, using stb. Decoding
 * checks the signature, then the size in the header, and only then decodes the pixels; encoding
 * checks that the pixel buffer fits the stated size. Both report failure through a message and
 * leave the output untouched.
 */
#include "engine/image.h"

// The stb implementations live in this file only. Formats other than PNG and JPEG are compiled out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <cstring>
#include <memory>

namespace engine {
namespace {

bool IsPng(std::string_view b) {
    return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool IsJpeg(std::string_view b) {
    return b.size() >= 3 && std::memcmp(b.data(), "\xff\xd8\xff", 3) == 0;
}

// The PNG writer hands its output to this callback, with the target string as context; appending
// keeps earlier pieces.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

bool DecodeImage(std::string_view bytes, Image& out, std::string& error) {
    if (!IsPng(bytes) && !IsJpeg(bytes)) {
        error = "not a PNG or JPEG image";
        return false;
    }
    // stb takes the length as an int, so a larger buffer could not be passed on correctly.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "image file too large";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so an oversized image is refused before memory for its pixels is
    // allocated.
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = std::string("damaged image: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || int64_t{w} * h > kMaxImagePixels) {
        error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels exceeds the size limit";
        return false;
    }
    // The final 4 asks for four channels whatever the file holds, so a 2x3 image always gives 4 *
    // 2 * 3 = 24 bytes.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, length, &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        error = std::string("damaged image: ") + stbi_failure_reason();
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels.get(), pixels.get() + size_t{4} * w * h);
    return true;
}

bool EncodePng(const Image& image, std::string& out, std::string& error) {
    // stb reads height rows of width * 4 bytes without knowing the buffer's length, so a mismatch
    // would read out of bounds.
    if (image.empty() || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() != size_t{4} * image.width * image.height) {
        error = "cannot encode an image of " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + " pixels with " + std::to_string(image.pixels.size()) +
                " bytes";
        return false;
    }
    std::string png;
    if (!stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4)) {
        error = "PNG encoding failed";
        return false;
    }
    out = std::move(png);
    return true;
}

}  // namespace engine
