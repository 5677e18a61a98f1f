#pragma once
// Draws a UI tree into a frame: every visible object of the toolkit's draw list, back to front, with its
// transform, alpha and clips. Graphs are shapes; images and loaders their textures (a share of them for
// a fill method); text fields go through TextPainter; 3D-object wrappers and 3D loaders their scene
// object through TargetPainter. A picture that should show but cannot (a failed
// loader, a texture that is gone or has no pixels) draws a magenta placeholder box, logged once.
// Main thread only (it reads the UI tree).
#include <cairo.h>

#include <set>
#include <string>

#include "render/frame.h"
#include "render/target_painter.h"
#include "render/text_painter.h"
#include "render/texture_cache.h"
#include "ui/draw_list.h"

namespace ui {
class UIObject;
class UITexture;
}  // namespace ui

namespace render {

class UIPainter {
  public:
    struct Stats {
        int objects = 0;
        int pictures = 0;
        int texts = 0;
        int placeholders = 0;
        int missingGlyphs = 0;
        int sceneObjects = 0;  // wrappers and 3D loaders that drew their object
    };

    // Draws `top` into `frame` over an opaque black background; UI units are scaled by `scale` to pixels.
    void Paint(const ui::UIObject& top, float scale, Frame& frame);
    // A new frame of `width` x `height` pixels.
    Frame Paint(const ui::UIObject& top, float scale, int width, int height);
    // Draws `top` over what `frame` holds (the scene the cameras drew).
    void PaintOver(const ui::UIObject& top, float scale, Frame& frame);
    // What the last Paint drew.
    const Stats& stats() const { return m_stats; }
    // What the scene objects of the last Paint drew.
    const ScenePainter::Stats& sceneStats() const { return m_targets.stats(); }

  private:
    void Draw(cairo_t* cr, const ui::UIObject& top, float scale);
    void DrawEntry(cairo_t* cr, size_t index, float scale);
    void ApplyClip(cairo_t* cr, int index, float scale);
    void DrawTexture(cairo_t* cr, const ui::UITexture* texture, const engine::Color& tint, float width,
                     float height, float alpha, const std::string& what);
    bool DrawScaled(cairo_t* cr, cairo_surface_t* surface, const engine::Rect& region, float width,
                    float height, float alpha);
    void DrawPlaceholder(cairo_t* cr, float width, float height, const std::string& what);

    ui::DrawList m_list;
    TextureCache m_textures;
    TextPainter m_text;
    TargetPainter m_targets;
    Stats m_stats;
    std::set<std::string> m_reported;
};

}  // namespace render
