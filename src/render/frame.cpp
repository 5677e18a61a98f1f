/*
 * Holds the pixels of one picture and hands them out in several forms. Each form builds on the one
 * before: data() gives the flushed bytes, At reads one pixel from them, ToImage collects the
 * pixels and WritePng encodes that image. A null surface goes together with zero width and height,
 * whether after default construction, a failed allocation or a move, and the readers answer it
 * with empty results.
 */
#include "render/frame.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace render {

Frame::Frame(int width, int height) : m_width(width), m_height(height) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        m_width = m_height = 0;
    }
}

Frame::~Frame() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

Frame::Frame(Frame&& other) noexcept
    : m_surface(std::exchange(other.m_surface, nullptr)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)) {}

Frame& Frame::operator=(Frame&& other) noexcept {
    // Without this test, self-assignment would destroy the surface and then store the dangling
    // pointer again.
    if (this != &other) {
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = std::exchange(other.m_surface, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
    }
    return *this;
}

int Frame::stride() const {
    return m_surface ? cairo_image_surface_get_stride(m_surface) : 0;
}

const uint8_t* Frame::data() const {
    if (!m_surface) return nullptr;
    // Cairo may hold back drawing; the flush completes it before the memory is read directly.
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

Frame::Pixel Frame::At(int x, int y) const {
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    // Stride counts bytes and may exceed width * 4, so the row is found in bytes and only then
    // indexed in 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(data() + static_cast<size_t>(y) * stride());
    const uint32_t argb = row[x];
    const uint8_t a = argb >> 24;
    // Colour was stored multiplied by alpha: with a = 128, a stored 64 becomes 64 * 255 / 128 =
    // 127, rounded down. Alpha 0 gives 0 and avoids the division.
    auto straight = [a](uint32_t c) { return static_cast<uint8_t>(a ? (c & 0xff) * 255 / a : 0); };
    return {straight(argb >> 16), straight(argb >> 8), straight(argb), a};
}

engine::Image Frame::ToImage() const {
    engine::Image image{m_width, m_height, std::vector<uint8_t>(static_cast<size_t>(m_width) * m_height * 4)};
    uint8_t* out = image.pixels.data();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const Pixel p = At(x, y);
            *out++ = p.r;
            *out++ = p.g;
            *out++ = p.b;
            *out++ = p.a;
        }
    return image;
}

bool Frame::WritePng(const std::string& path, std::string& error) const {
    if (empty()) {
        error = "nothing drawn";
        return false;
    }
    std::string bytes;
    if (!engine::EncodePng(ToImage(), bytes, error)) return false;
    const std::filesystem::path target(path);
    std::error_code ec;
    // An error here is not examined; if the folder is still missing, opening the file fails and
    // the test after the write reports it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out failures of bytes still buffered, such as on a full disk.
    if (out.flush()) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace render

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, pango and the window system's libraries keep process-wide caches that they never free;
// the leak checker is told so, and still reports every leak of our own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n"
           "leak:libX11.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}
#endif
