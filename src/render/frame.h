#pragma once
// One drawn picture: a cairo image surface in the native 32-bit premultiplied ARGB layout (the layout an
// SDL streaming texture of ARGB8888 takes as it is). Move-only; owns its surface.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "engine/image.h"

namespace render {

class Frame {
  public:
    Frame() = default;
    Frame(int width, int height);
    ~Frame();
    Frame(Frame&& other) noexcept;
    Frame& operator=(Frame&& other) noexcept;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return !m_surface; }
    cairo_surface_t* surface() const { return m_surface; }
    // Bytes per row of the surface.
    int stride() const;
    const uint8_t* data() const;

    // The pixel at (x, y) as straight RGBA (premultiplication undone).
    struct Pixel {
        uint8_t r, g, b, a;
    };
    Pixel At(int x, int y) const;
    engine::Image ToImage() const;
    // Writes the picture as PNG, creating missing folders; false with `error`.
    bool WritePng(const std::string& path, std::string& error) const;

  private:
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0, m_height = 0;
};

}  // namespace render
