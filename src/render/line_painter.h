#pragma once
// A line renderer as a camera sees it: a strip through its projected points, facing the camera, as wide
// as the line's width (world units) at each point's distance, with mitred joins. Its colour runs from
// the start colour to the end colour along the line's length, multiplied by the material's colour; a
// material's main texture runs along it (u along the line after the material's offset and scale,
// repeating; v across it, 0 on the right edge and 1 on the left) tinted by the line's colour there.
// Points outside the camera's near and far planes break the line.
#include <cairo.h>

#include <functional>

#include "engine/line_renderer.h"
#include "render/camera_view.h"

namespace render {

// The line's texture multiplied by a tint (alpha included), or null to draw the line in its colours only.
using TintedTexture = std::function<cairo_surface_t*(const engine::Color& tint)>;

// False when no part of the line was drawn.
bool DrawLine(cairo_t* cr, const CameraView& view, const engine::LineRenderer& line,
              const TintedTexture& texture);

}  // namespace render
