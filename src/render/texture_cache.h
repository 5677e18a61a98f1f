#pragma once
// Engine textures (straight RGBA) as cairo surfaces (premultiplied ARGB), converted once and kept while
// the texture lives with the same pixels. Tinted copies are kept beside them by colour (to 1/255) and
// dropped when not asked for in a while (a colour that changes every frame leaves no growing trail), and
// scaled copies of a region at a size in pixels, so a picture drawn at the same size frame after frame is
// scaled once.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "engine/bundle_objects.h"
#include "engine/math.h"

namespace render {

class TextureCache {
  public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The surface of `texture` multiplied by `tint` (white: as it is); null when the texture has no
    // pixels (unloaded, or an empty picture). The cache keeps the surface.
    cairo_surface_t* Get(const std::shared_ptr<engine::Texture>& texture, const engine::Color& tint);
    // The same with the tint's alpha multiplied in as well, for pictures filled without a separate alpha.
    cairo_surface_t* GetWithAlpha(const std::shared_ptr<engine::Texture>& texture, const engine::Color& tint);
    // `region` of `source` (a surface Get returned) scaled to `width` x `height` pixels, mirrored left to
    // right and top to bottom as asked; null when that is too large to keep.
    cairo_surface_t* Scaled(cairo_surface_t* source, const engine::Rect& region, int width, int height,
                            bool flipX = false, bool flipY = false);
    // Forgets the surfaces of textures that are gone or whose pixels changed, the scaled copies not
    // asked for since the last call, and the tinted copies not asked for in the last kIdlePrunes calls.
    void Prune();
    static constexpr int kIdlePrunes = 60;

  private:
    using Key = std::tuple<const engine::Texture*, uint8_t, uint8_t, uint8_t, uint8_t>;
    cairo_surface_t* Find(const std::shared_ptr<engine::Texture>& texture, const Key& key);
    struct Entry {
        std::weak_ptr<engine::Texture> texture;
        const uint8_t* pixels = nullptr;
        cairo_surface_t* surface = nullptr;
        bool tinted = false;
        int idle = 0;  // prunes since it was last asked for
    };
    static bool Stale(const Entry& entry);

    using ScaledKey = std::tuple<cairo_surface_t*, float, float, float, float, int, int, bool, bool>;
    struct ScaledEntry {
        cairo_surface_t* surface = nullptr;
        bool used = true;
    };
    void DropScaled(cairo_surface_t* source);

    std::map<Key, Entry> m_entries;
    std::map<ScaledKey, ScaledEntry> m_scaled;
};

}  // namespace render
