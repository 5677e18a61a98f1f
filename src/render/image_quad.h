#pragma once
// A picture mapped onto a rectangle in the world as a camera sees it. A rectangle whose projection is a
// parallelogram (one facing the camera, or any under an orthographic camera) is drawn with one affine
// map; a perspective-distorted one is cut into cells, each drawn with the affine map of its own corners,
// and only the cells wholly between the camera's near and far planes are drawn.
#include <cairo.h>

#include <array>

#include "engine/math.h"
#include "render/camera_view.h"

namespace render {

// Lower-left, lower-right, upper-right and upper-left corner of the picture, in the world.
using WorldQuad = std::array<engine::Vector3, 4>;

// Draws `region` (pixels from the top-left of `surface`) onto `quad` with `alpha`; false when nothing of
// the quad could be drawn (behind the camera, outside the output, or seen edge-on).
bool DrawImageQuad(cairo_t* cr, const CameraView& view, const WorldQuad& quad, cairo_surface_t* surface,
                   const engine::Rect& region, float alpha);

// The projected quad as an upright rectangle of the output (a picture facing the camera unturned), with
// the mirroring of the picture on it; false when it is not one or not wholly between the planes.
struct UprightBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool flipX = false, flipY = false;
};
bool Upright(const CameraView& view, const WorldQuad& quad, UprightBox& out);

// Adds the quad's projected outline to the path of `cr`; false (adding nothing) unless every corner lies
// between the planes.
bool QuadPath(cairo_t* cr, const CameraView& view, const WorldQuad& quad);

}  // namespace render
