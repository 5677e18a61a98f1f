/*
 * Paints a UI tree with cairo in one pass over a flat draw list. Paint clears the frame to black
 * and PaintOver keeps what it holds; both then run Draw, which rebuilds m_list and gives each
 * entry its clip, its matrix and a drawing routine chosen by the object's type. Entries and clips
 * are addressed by index into m_list, so the list must not change while Draw walks it. Pictures go
 * through the texture cache, first as a ready scaled copy and otherwise scaled on the spot, and
 * end as a placeholder when there is nothing to show.
 */
#include "render/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_log.h"
#include "ui/graph.h"
#include "ui/image.h"
#include "ui/loader.h"
#include "ui/loader_3d.h"
#include "ui/node_wrapper.h"
#include "ui/text_field.h"
#include "ui/ui_object.h"

namespace render {

namespace {

// Replaces the context's matrix instead of multiplying into it, so nothing set earlier carries
// over. The translation is scaled too: with tx 10 and scale 2 the object's origin lands on pixel
// 20.
void SetMatrix(cairo_t* cr, const ui::Affine& m, float scale) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a * scale, m.b * scale, m.c * scale, m.d * scale, m.tx * scale,
                      m.ty * scale);
    cairo_set_matrix(cr, &matrix);
}

void SetColor(cairo_t* cr, const engine::Color& c, float alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

void DrawGraph(cairo_t* cr, const ui::Graph& graph, float alpha) {
    const double w = graph.width(), h = graph.height();
    switch (graph.shape()) {
        case ui::Graph::Shape::Rect:
            cairo_rectangle(cr, 0, 0, w, h);
            break;
        case ui::Graph::Shape::Ellipse:
            // A scale by zero would put the cairo context into an error state, and everything
            // drawn after it would be lost.
            if (w <= 0 || h <= 0) return;
            cairo_save(cr);
            cairo_translate(cr, w / 2, h / 2);
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            // The unit circle is already in the path in device space, so restoring here keeps the
            // ellipse and lets the outline below be stroked with an even width instead of a
            // stretched one.
            cairo_restore(cr);
            break;
        case ui::Graph::Shape::Line:
            if (graph.lineSize() <= 0) return;
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, w, h);
            cairo_set_line_width(cr, graph.lineSize());
            SetColor(cr, graph.lineColor(), alpha);
            cairo_stroke(cr);
            return;
    }
    SetColor(cr, graph.color(), alpha);
    if (graph.lineSize() <= 0) {
        cairo_fill(cr);
        return;
    }
    // The path has to survive the fill because the outline strokes the same one. The stroke is
    // centred on the edge, so half of lineSize lies outside the shape.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, graph.lineSize());
    SetColor(cr, graph.lineColor(), alpha);
    cairo_stroke(cr);
}

}  // namespace

Frame UIPainter::Paint(const ui::UIObject& top, float scale, int width, int height) {
    Frame frame(width, height);
    Paint(top, scale, frame);
    return frame;
}

void UIPainter::Paint(const ui::UIObject& top, float scale, Frame& frame) {
    m_stats = {};
    if (frame.empty()) return;
    cairo_t* cr = cairo_create(frame.surface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    Draw(cr, top, scale);
    cairo_destroy(cr);
    // Pending drawing must reach the surface's memory before the frame's pixels are read directly.
    cairo_surface_flush(frame.surface());
}

void UIPainter::PaintOver(const ui::UIObject& top, float scale, Frame& frame) {
    m_stats = {};
    if (frame.empty()) return;
    cairo_t* cr = cairo_create(frame.surface());
    Draw(cr, top, scale);
    cairo_destroy(cr);
    cairo_surface_flush(frame.surface());
}

// Ages the texture cache once per painted frame, then draws the entries in list order. The save
// and restore around each entry matter because a cairo clip can only shrink: without them one
// entry's clip would cut all later ones.
void UIPainter::Draw(cairo_t* cr, const ui::UIObject& top, float scale) {
    m_textures.Prune();
    m_targets.BeginFrame();
    ui::BuildDrawList(top, m_list);
    for (size_t i = 0; i < m_list.entries.size(); ++i) {
        const ui::DrawEntry& entry = m_list.entries[i];
        cairo_save(cr);
        // The clip comes before the entry's matrix: cairo fixes a clip in device space when it is
        // set, and ApplyClip leaves its own matrix behind.
        ApplyClip(cr, entry.clip, scale);
        SetMatrix(cr, entry.transform, scale);
        DrawEntry(cr, i, scale);
        cairo_restore(cr);
    }
    m_targets.EndFrame();
    m_stats.objects = static_cast<int>(m_list.entries.size());
}

// Intersects the whole chain of clips, outermost first, by recursing to the parent until the index
// is negative. Each rectangle is laid out in its own clip's transform.
void UIPainter::ApplyClip(cairo_t* cr, int index, float scale) {
    if (index < 0) return;
    const ui::DrawClip& clip = m_list.clips[index];
    ApplyClip(cr, clip.parent, scale);
    SetMatrix(cr, clip.transform, scale);
    cairo_rectangle(cr, 0, 0, clip.width, clip.height);
    cairo_clip(cr);
}

void UIPainter::DrawEntry(cairo_t* cr, size_t index, float scale) {
    const ui::DrawEntry& entry = m_list.entries[index];
    const ui::UIObject& o = *entry.object;
    if (dynamic_cast<const ui::NodeWrapper*>(&o) || dynamic_cast<const ui::Loader3D*>(&o)) {
        if (m_targets.Draw(cr, m_list, index, scale)) ++m_stats.sceneObjects;
    } else if (const auto* text = dynamic_cast<const ui::TextField*>(&o)) {
        ++m_stats.texts;
        m_stats.missingGlyphs += m_text.Draw(cr, *text, entry.alpha);
    } else if (const auto* graph = dynamic_cast<const ui::Graph*>(&o)) {
        DrawGraph(cr, *graph, entry.alpha);
    } else if (const auto* image = dynamic_cast<const ui::Image*>(&o)) {
        if (!image->texture() && image->source().empty()) return;  // an image that shows nothing
        double w = o.width(), h = o.height();
        if (image->fillMethod() == ui::Image::FillMethod::Horizontal) w *= image->fillAmount();
        if (image->fillMethod() == ui::Image::FillMethod::Vertical) h *= image->fillAmount();
        // The fill share cuts the picture instead of squeezing it: the clip shrinks while the
        // texture is still drawn at full size. With width 200 and a horizontal fillAmount of 0.25,
        // the left 50 units show.
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        DrawTexture(cr, image->texture().get(), image->color(), o.width(), o.height(), entry.alpha,
                    image->source().empty() ? o.name() : image->source());
    } else if (const auto* loader = dynamic_cast<const ui::Loader*>(&o)) {
        if (loader->loadFailed()) {
            DrawPlaceholder(cr, o.width(), o.height(), loader->url());
        } else if (loader->texture()) {
            DrawTexture(cr, loader->texture().get(), {1, 1, 1, 1}, o.width(), o.height(), entry.alpha,
                        loader->url());
        }
    }
}

// Draws the texture's region stretched to width x height, by the cached copy when DrawScaled can
// and by cairo's own scaling otherwise. The tint's colour is in the surface from the cache, while
// its alpha is multiplied with the object's alpha when painting.
void UIPainter::DrawTexture(cairo_t* cr, const ui::UITexture* texture, const engine::Color& tint, float width,
                            float height, float alpha, const std::string& what) {
    cairo_surface_t* surface =
        texture && !texture->disposed() ? m_textures.Get(texture->native(), tint) : nullptr;
    const engine::Rect region = texture ? texture->region() : engine::Rect{};
    if (!surface || region.width <= 0 || region.height <= 0) {
        DrawPlaceholder(cr, width, height, what);
        return;
    }
    ++m_stats.pictures;
    // Counted as a picture, though a zero size leaves nothing to draw and would make the scale
    // below invalid.
    if (width <= 0 || height <= 0) return;
    if (DrawScaled(cr, surface, region, width, height, alpha * tint.a)) return;
    // The region as a surface of its own, so scaling pads with its edge pixels instead of its neighbours
    // in the atlas.
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(surface, region.x, region.y, region.width, region.height);
    // Maps region pixels to UI units: a region 64 wide shown at width 128 gets factor 2. This must
    // precede setting the source, since cairo ties the pattern to the matrix in force at that
    // moment.
    cairo_scale(cr, width / region.width, height / region.height);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, region.width, region.height);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha * tint.a);
    // Drops our reference only; the context's source pattern holds its own until the caller
    // restores the state.
    cairo_surface_destroy(part);
}

// Without rotation or flip, the picture lands on whole pixels: a copy scaled to that size once is
// blitted, instead of scaling the region on every frame.
bool UIPainter::DrawScaled(cairo_t* cr, cairo_surface_t* surface, const engine::Rect& region, float width,
                           float height, float alpha) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
    // Both edges are rounded and the size is their difference, so neighbours that share an edge
    // leave no gap or overlap. From x0 10.4 and a scaled width of 20.3, the edges go to 10 and 31,
    // which gives w 21.
    const double left = std::round(m.x0), top = std::round(m.y0);
    const int w = static_cast<int>(std::round(m.x0 + width * m.xx) - left);
    const int h = static_cast<int>(std::round(m.y0 + height * m.yy) - top);
    // A picture that rounds to no pixels counts as drawn, so the caller does not try the slower
    // way.
    if (w <= 0 || h <= 0) return true;
    cairo_surface_t* scaled = m_textures.Scaled(surface, region, w, h);
    if (!scaled) return false;
    // The copy is already in device pixels, so it is placed one to one. The clip set for the entry
    // still holds, and Draw's restore brings the old matrix back.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, scaled, left, top);
    cairo_rectangle(cr, left, top, w, h);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    return true;
}

void UIPainter::DrawPlaceholder(cairo_t* cr, float width, float height, const std::string& what) {
    ++m_stats.placeholders;
    // The insert succeeds once per name for the life of this painter, so a picture that fails on
    // every frame logs a single warning.
    if (m_reported.insert(what).second)
        engine::EngineLog::Warning("render: picture " + what + " cannot be shown; drawing a placeholder");
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source_rgba(cr, 1, 0, 1, 0.35);
    cairo_fill_preserve(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, height);
    cairo_move_to(cr, width, 0);
    cairo_line_to(cr, 0, height);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_set_line_width(cr, std::max(2.0f, std::min(width, height) / 40));
    cairo_stroke(cr);
}

}  // namespace render
