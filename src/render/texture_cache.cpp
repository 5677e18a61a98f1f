/*
 * Turns engine textures into cairo surfaces and keeps them, at two levels: tinted full-size
 * copies, and scaled pieces cut from those copies. Get and GetWithAlpha both go through Find,
 * which converts on a miss or when the texture has changed; Scaled then works on a surface
 * obtained that way. The cache owns every surface it returns, so callers must not destroy them,
 * and Prune may free them. Scaled pieces are keyed by their source's address and have to go before
 * that source does.
 */
#include "render/texture_cache.h"

#include <algorithm>

namespace render {

namespace {

uint8_t Channel(float value) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. Values outside 0 to 1 are
    // clamped first.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

// Converts RGBA bytes into cairo's ARGB32, whose colours are premultiplied by alpha, and applies
// the tint on the way. With a white, opaque tint, (200, 100, 50, 128) becomes alpha 128 and
// colours 100, 50 and 25. The caller owns the surface; null when cairo cannot create it.
cairo_surface_t* Convert(const engine::Texture& texture, uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ta) {
    const int w = texture.width(), h = texture.height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* in = texture.pixels().data();
    for (int y = 0; y < h; ++y) {
        // Rows are found through the stride because cairo may pad them, while the input is read as
        // tightly packed.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x, in += 4) {
            const uint32_t a = in[3] * ta / 255;
            const uint32_t r = in[0] * tr / 255 * a / 255, g = in[1] * tg / 255 * a / 255,
                           b = in[2] * tb / 255 * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Cairo has to be told that the pixels were written behind its back; the flush above is the
    // matching step before writing.
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

TextureCache::~TextureCache() {
    for (auto& [key, entry] : m_scaled) cairo_surface_destroy(entry.surface);
    for (auto& [key, entry] : m_entries) cairo_surface_destroy(entry.surface);
}

cairo_surface_t* TextureCache::Scaled(cairo_surface_t* source, const engine::Rect& region, int width,
                                      int height, bool flipX, bool flipY) {
    constexpr int64_t kMaxPixels = int64_t{4096} * 4096;
    // The product is taken in 64 bits, so large sides cannot overflow before the comparison with
    // the limit.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return nullptr;
    const ScaledKey key{source, region.x, region.y, region.width, region.height, width, height, flipX, flipY};
    if (auto it = m_scaled.find(key); it != m_scaled.end()) {
        it->second.used = true;
        return it->second.surface;
    }
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        return nullptr;
    }
    // Cutting the region out as a surface of its own makes the padding below repeat the region's
    // edge pixels instead of blending in neighbours from the same texture.
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(source, region.x, region.y, region.width, region.height);
    cairo_t* cr = cairo_create(scaled);
    // A flip moves the origin to the far edge and scales negatively: a region 50 wide flipped into
    // 100 pixels gets the factor -2, so its left edge lands at 100 and its right edge at 0.
    cairo_translate(cr, flipX ? width : 0, flipY ? height : 0);
    cairo_scale(cr, (flipX ? -width : width) / region.width, (flipY ? -height : height) / region.height);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(part);
    cairo_surface_flush(scaled);
    m_scaled.emplace(key, ScaledEntry{scaled, true});
    return scaled;
}

// Needed whenever a source is freed: a later surface could get the same address and would then
// find the old scaled pieces.
void TextureCache::DropScaled(cairo_surface_t* source) {
    for (auto it = m_scaled.begin(); it != m_scaled.end();) {
        if (std::get<0>(it->first) == source) {
            cairo_surface_destroy(it->second.surface);
            it = m_scaled.erase(it);
        } else {
            ++it;
        }
    }
}

// An entry is out of date when its texture is gone, has lost its pixels, or holds them in a
// different buffer than the one converted.
bool TextureCache::Stale(const Entry& entry) {
    const auto texture = entry.texture.lock();
    return !texture || texture->pixels().empty() || texture->pixels().data() != entry.pixels;
}

cairo_surface_t* TextureCache::Get(const std::shared_ptr<engine::Texture>& texture,
                                   const engine::Color& tint) {
    // The tint's alpha is left out (255), so a picture that is fading keeps using one copy and the
    // caller applies the alpha.
    return Find(texture, {texture.get(), Channel(tint.r), Channel(tint.g), Channel(tint.b), 255});
}

cairo_surface_t* TextureCache::GetWithAlpha(const std::shared_ptr<engine::Texture>& texture,
                                            const engine::Color& tint) {
    return Find(texture, {texture.get(), Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)});
}

cairo_surface_t* TextureCache::Find(const std::shared_ptr<engine::Texture>& texture, const Key& key) {
    // Convert reads four bytes for each pixel without checking, so a shorter buffer is turned away
    // here.
    if (!texture || texture->width() <= 0 || texture->height() <= 0 ||
        texture->pixels().size() < static_cast<size_t>(texture->width()) * texture->height() * 4)
        return nullptr;
    auto it = m_entries.find(key);
    // The key holds only a raw address, which a new texture may take over from a dead one; the
    // weak pointer in the entry tells them apart.
    if (it != m_entries.end() && (Stale(it->second) || it->second.texture.lock() != texture)) {
        DropScaled(it->second.surface);
        cairo_surface_destroy(it->second.surface);
        m_entries.erase(it);
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        const auto [texturePointer, r, g, b, a] = key;
        cairo_surface_t* surface = Convert(*texture, r, g, b, a);
        if (!surface) return nullptr;
        const bool tinted = r != 255 || g != 255 || b != 255 || a != 255;
        it = m_entries.emplace(key, Entry{texture, texture->pixels().data(), surface, tinted}).first;
    }
    it->second.idle = 0;
    return it->second.surface;
}

// Scaled pieces go if they were not asked for since the previous prune. Full-size copies go when
// stale; tinted ones also go after more than kIdlePrunes prunes in a row without a Find, while
// untinted ones stay as long as their texture is unchanged.
void TextureCache::Prune() {
    for (auto it = m_scaled.begin(); it != m_scaled.end();) {
        if (!it->second.used) {
            cairo_surface_destroy(it->second.surface);
            it = m_scaled.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        if (Stale(entry) || (entry.tinted && ++entry.idle > kIdlePrunes)) {
            DropScaled(it->second.surface);
            cairo_surface_destroy(it->second.surface);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace render
