/*
 * Paints the scene's sprites, skeletons and lines into a cairo context, camera by camera, and
 * counts what was drawn. BeginFrame must come before a frame's drawing, since the counts add up
 * until it resets them. Sprites and skeleton attachments meet in DrawPicture, which chooses
 * between a placeholder, a blit of a ready-scaled copy and a transformed draw; lines go to the
 * line painter. The texture cache serves all three kinds.
 */
#include "render/scene_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/line_renderer.h"
#include "engine/node.h"
#include "engine/skeleton_animation.h"
#include "engine/sprite_renderer.h"
#include "render/line_painter.h"

namespace render {
namespace {

engine::Color Multiply(const engine::Color& a, const engine::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The sprite's rectangle in the world, mirrored by its flips.
WorldQuad SpriteQuad(const engine::SpriteRenderer& sprite) {
    const engine::Rect b = sprite.localBounds();
    const engine::Node& node = sprite.node();
    WorldQuad q{node.TransformPoint({b.x, b.y, 0}), node.TransformPoint({b.x + b.width, b.y, 0}),
                node.TransformPoint({b.x + b.width, b.y + b.height, 0}),
                node.TransformPoint({b.x, b.y + b.height, 0})};
    // The corners are those of the picture (lower-left, lower-right, upper-right, upper-left), so
    // swapping them mirrors the picture while the quad covers the same place. With bounds from x =
    // 0 to 2, flipX puts the picture's left edge at x = 2.
    if (sprite.flipX) {
        std::swap(q[0], q[1]);
        std::swap(q[2], q[3]);
    }
    if (sprite.flipY) {
        std::swap(q[0], q[3]);
        std::swap(q[1], q[2]);
    }
    return q;
}

}  // namespace

void ScenePainter::BeginFrame() {
    m_stats = {};
    m_textures.Prune();
}

void ScenePainter::DrawCameras(cairo_t* cr, const engine::Engine& engine) {
    for (const engine::Camera* camera : engine::Camera::AllCameras(engine)) {
        // A camera with other clear flags paints over what the cameras before it left. The
        // background's alpha is not used.
        if (camera->clearFlags == engine::Camera::ClearFlags::SolidColor) {
            const engine::Color& c = camera->backgroundColor;
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_paint(cr);
        }
        Draw(cr, *camera, engine::CollectDrawList(engine, *camera));
    }
}

void ScenePainter::Draw(cairo_t* cr, const engine::Camera& camera,
                        const std::vector<engine::Renderer*>& renderers) {
    // Counted before the size test, so a camera with an empty view is in the count too.
    ++m_stats.cameras;
    const CameraView view(camera);
    if (view.width() <= 0 || view.height() <= 0) return;
    // List order is paint order: a later renderer covers an earlier one. Renderers of other types
    // are passed over.
    for (const engine::Renderer* renderer : renderers) {
        if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(renderer))
            DrawSprite(cr, view, *sprite);
        else if (const auto* skeleton = dynamic_cast<const engine::SkeletonAnimation*>(renderer))
            DrawSkeleton(cr, view, *skeleton);
        else if (const auto* line = dynamic_cast<const engine::LineRenderer*>(renderer))
            DrawLine(cr, view, *line);
    }
}

void ScenePainter::DrawSprite(cairo_t* cr, const CameraView& view, const engine::SpriteRenderer& sprite) {
    if (!sprite.sprite || sprite.localBounds().width <= 0) return;  // a renderer that shows nothing
    const engine::Color tint =
        sprite.material ? Multiply(sprite.color, sprite.material->color) : sprite.color;
    // The count rises only when something was drawn, not for a placeholder, a fully transparent
    // tint or a sprite off the output.
    if (DrawPicture(cr, view, SpriteQuad(sprite), sprite.sprite->texture(), sprite.sprite->rect(), tint,
                    sprite.sprite->name()))
        ++m_stats.sprites;
}

void ScenePainter::DrawSkeleton(cairo_t* cr, const CameraView& view,
                                const engine::SkeletonAnimation& skeleton) {
    for (const auto& drawn : skeleton.DrawnAttachments()) {
        const ImageLookup::Found image = m_images.Find(drawn.attachment->image);
        if (DrawPicture(cr, view, drawn.corners, image.texture, image.region, drawn.color,
                        drawn.attachment->image))
            ++m_stats.attachments;
    }
}

void ScenePainter::DrawLine(cairo_t* cr, const CameraView& view, const engine::LineRenderer& line) {
    TintedTexture texture;
    if (line.material && line.material->mainTexture) {
        const std::shared_ptr<engine::Texture>& picture = line.material->mainTexture;
        // This call only tests that the texture yields a surface; the line painter asks for the
        // tinted ones through the lambda, piece by piece. The lambda refers to the material's own
        // pointer, so it must not outlive this call.
        if (m_textures.Get(picture, {1, 1, 1, 1})) {
            texture = [this, &picture](const engine::Color& tint) {
                return m_textures.GetWithAlpha(picture, tint);
            };
        } else {
            // The function stays empty, so the line is still drawn in its plain colours. It can
            // thus count both as a placeholder and as a line.
            ++m_stats.placeholders;
            ReportOnce(picture->name());
        }
    }
    // The qualifier is needed: inside the class, the member DrawLine hides the free function.
    if (render::DrawLine(cr, view, line, texture)) ++m_stats.lines;
}

bool ScenePainter::DrawPicture(cairo_t* cr, const CameraView& view, const WorldQuad& quad,
                               const std::shared_ptr<engine::Texture>& texture, const engine::Rect& region,
                               const engine::Color& tint, const std::string& what) {
    cairo_surface_t* surface = m_textures.Get(texture, tint);
    // Tested before the tint's alpha, so a picture that cannot be shown gets its placeholder even
    // when it would be fully transparent.
    if (!surface || region.width <= 0 || region.height <= 0) {
        DrawPlaceholder(cr, view, quad, what);
        return false;
    }
    if (tint.a <= 0) return false;
    const float alpha = std::min(tint.a, 1.0f);
    // An empty result means the quick way does not apply and the general one must draw; false
    // means there is nothing to show, and ends the matter.
    if (const std::optional<bool> drawn = DrawUpright(cr, view, quad, surface, region, alpha)) return *drawn;
    return DrawImageQuad(cr, view, quad, surface, region, alpha);
}

// A picture upright on the screen lands on whole pixels: a copy scaled (and mirrored) to that size once is
// blitted, instead of sampling it through a transformation on every frame.
std::optional<bool> ScenePainter::DrawUpright(cairo_t* cr, const CameraView& view, const WorldQuad& quad,
                                              cairo_surface_t* surface, const engine::Rect& region,
                                              float alpha) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only a shift by whole pixels passes: an x0 of 10 does, 10.5 does not.
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::round(m.x0) ||
        m.y0 != std::round(m.y0))
        return std::nullopt;  // drawn into a transformed space (a target in the UI): its pixels are not known
    UprightBox box;
    if (!Upright(view, quad, box)) return std::nullopt;
    // The edges are rounded, not the size, so two pictures sharing an edge stay joined. Left 10.4
    // and right 20.6 become 10 and 21, a width of 11.
    const double left = std::round(box.left), top = std::round(box.top);
    const int w = static_cast<int>(std::round(box.right) - left),
              h = static_cast<int>(std::round(box.bottom) - top);
    // A picture can round away to nothing: 10.1 to 10.4 gives a width of 0.
    if (w <= 0 || h <= 0 || left + w < 0 || top + h < 0 || left > view.width() || top > view.height())
        return false;
    cairo_surface_t* scaled = m_textures.Scaled(surface, region, w, h, box.flipX, box.flipY);
    if (!scaled) return std::nullopt;
    cairo_save(cr);
    cairo_set_source_surface(cr, scaled, left, top);
    cairo_rectangle(cr, left, top, w, h);
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        // Painting with alpha covers the whole clip region, so the clip confines it to the
        // picture; the restore below removes it again.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    return true;
}

void ScenePainter::DrawPlaceholder(cairo_t* cr, const CameraView& view, const WorldQuad& quad,
                                   const std::string& what) {
    ++m_stats.placeholders;
    ReportOnce(what);
    cairo_save(cr);
    // With a corner outside the camera's planes there is no outline to draw, but the placeholder
    // has already been counted and reported.
    if (QuadPath(cr, view, quad)) {
        cairo_set_source_rgba(cr, 1, 0, 1, 0.35);
        // Preserving the path lets the stroke below outline the same shape.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void ScenePainter::ReportOnce(const std::string& what) {
    // insert reports true only for a new name. BeginFrame does not clear the set, so a picture
    // missing on every frame is logged once, whether a sprite, an attachment or a line asked for
    // it.
    if (m_reported.insert(what).second)
        engine::EngineLog::Warning("render: picture " + what +
                                   " cannot be shown in the scene; drawing a placeholder");
}

}  // namespace render
