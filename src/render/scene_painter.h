#pragma once
// Draws the scene as its cameras see it, with cairo: sprites and skeleton attachments as their pictures
// mapped onto their projected rectangles, lines as strips facing the camera (see DrawLine), in the paint
// order of the engine's draw list. A picture that should show but cannot (a sprite whose texture is gone,
// an attachment image that no loaded bundle holds) draws a magenta placeholder, and a line whose texture
// has no pixels is drawn in its colours alone; each is logged once. Main thread only (it reads the scene).
#include <cairo.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/camera_view.h"
#include "render/image_lookup.h"
#include "render/image_quad.h"
#include "render/texture_cache.h"

namespace engine {
class Camera;
class Engine;
class LineRenderer;
class Renderer;
class SkeletonAnimation;
class SpriteRenderer;
}  // namespace engine

namespace render {

class ScenePainter {
  public:
    struct Stats {
        int cameras = 0;
        int sprites = 0;
        int attachments = 0;
        int lines = 0;
        int placeholders = 0;
    };

    // Starts a frame: clears the counts and forgets the pictures that are gone.
    void BeginFrame();
    // Every camera of `engine` in drawing order, each first clearing the screen as its flags say (a solid
    // colour is painted opaque: the screen has no transparency), into `cr`, whose user space is the
    // screen in pixels.
    void DrawCameras(cairo_t* cr, const engine::Engine& engine);
    // `renderers`, back to front, as `camera` sees them, into `cr`, whose user space is the camera's
    // output in pixels (top-left origin, y down).
    void Draw(cairo_t* cr, const engine::Camera& camera, const std::vector<engine::Renderer*>& renderers);
    // What was drawn since BeginFrame.
    const Stats& stats() const { return m_stats; }

  private:
    void DrawSprite(cairo_t* cr, const CameraView& view, const engine::SpriteRenderer& sprite);
    void DrawSkeleton(cairo_t* cr, const CameraView& view, const engine::SkeletonAnimation& skeleton);
    void DrawLine(cairo_t* cr, const CameraView& view, const engine::LineRenderer& line);
    bool DrawPicture(cairo_t* cr, const CameraView& view, const WorldQuad& quad,
                     const std::shared_ptr<engine::Texture>& texture, const engine::Rect& region,
                     const engine::Color& tint, const std::string& what);
    // Whether an upright picture was drawn; none when the picture is not upright on whole pixels.
    std::optional<bool> DrawUpright(cairo_t* cr, const CameraView& view, const WorldQuad& quad,
                                    cairo_surface_t* surface, const engine::Rect& region, float alpha);
    void DrawPlaceholder(cairo_t* cr, const CameraView& view, const WorldQuad& quad, const std::string& what);
    void ReportOnce(const std::string& what);

    TextureCache m_textures;
    ImageLookup m_images;
    Stats m_stats;
    std::set<std::string> m_reported;
};

}  // namespace render
