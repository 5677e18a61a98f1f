#include "render/image_quad.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

using Corners = std::array<ScreenPoint, 4>;  // LL, LR, UR, UL

Corners Project(const CameraView& view, const WorldQuad& quad) {
    return {view.Project(quad[0]), view.Project(quad[1]), view.Project(quad[2]), view.Project(quad[3])};
}

bool AllVisible(const CameraView& view, const Corners& c) {
    return std::all_of(c.begin(), c.end(), [&view](const ScreenPoint& p) { return view.Visible(p.depth); });
}

bool OutsideOutput(const CameraView& view, const Corners& c) {
    auto all = [&c](auto test) { return std::all_of(c.begin(), c.end(), test); };
    const float w = static_cast<float>(view.width()), h = static_cast<float>(view.height());
    return all([](const ScreenPoint& p) { return p.x < 0; }) ||
           all([w](const ScreenPoint& p) { return p.x > w; }) ||
           all([](const ScreenPoint& p) { return p.y < 0; }) ||
           all([h](const ScreenPoint& p) { return p.y > h; });
}

// How far the projected lower-right corner lies from where a parallelogram would put it, in pixels.
float Distortion(const Corners& c) {
    const float x = c[0].x + c[2].x - c[3].x, y = c[0].y + c[2].y - c[3].y;
    return std::hypot(c[1].x - x, c[1].y - y);
}

void OutlinePath(cairo_t* cr, const Corners& c) {
    cairo_new_path(cr);
    cairo_move_to(cr, c[3].x, c[3].y);
    cairo_line_to(cr, c[2].x, c[2].y);
    cairo_line_to(cr, c[1].x, c[1].y);
    cairo_line_to(cr, c[0].x, c[0].y);
    cairo_close_path(cr);
}

// The part (x, y, w, h) of `picture` (pixels from its top-left) onto the corners: its top-left lands on
// the upper-left corner, its top-right on the upper-right, its bottom-left on the lower-left.
bool DrawCell(cairo_t* cr, cairo_surface_t* picture, const Corners& c, double x, double y, double w, double h,
              float alpha, bool smoothEdges) {
    cairo_matrix_t m;
    m.xx = (c[2].x - c[3].x) / w;
    m.yx = (c[2].y - c[3].y) / w;
    m.xy = (c[0].x - c[3].x) / h;
    m.yy = (c[0].y - c[3].y) / h;
    if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-9) return false;
    m.x0 = c[3].x - m.xx * x - m.xy * y;
    m.y0 = c[3].y - m.yx * x - m.yy * y;
    cairo_save(cr);
    OutlinePath(cr, c);
    // Cells meet edge to edge: without smoothing, every pixel on a shared edge belongs to exactly one.
    if (!smoothEdges) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Filling the outline composites only its pixels; a clip would composite its whole box.
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    return true;
}

engine::Vector3 Bilinear(const WorldQuad& q, float s, float t) {
    const engine::Vector3 bottom = q[0] + (q[1] - q[0]) * s, top = q[3] + (q[2] - q[3]) * s;
    return bottom + (top - bottom) * t;
}

bool DrawCells(cairo_t* cr, const CameraView& view, const WorldQuad& quad, cairo_surface_t* picture,
               const engine::Rect& region, float alpha, int cells) {
    bool drawn = false;
    const float step = 1.0f / static_cast<float>(cells);
    const double w = region.width / cells, h = region.height / cells;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const float s0 = i * step, s1 = (i + 1) * step, t0 = j * step, t1 = (j + 1) * step;
            const WorldQuad cell{Bilinear(quad, s0, t0), Bilinear(quad, s1, t0), Bilinear(quad, s1, t1),
                                 Bilinear(quad, s0, t1)};
            const Corners c = Project(view, cell);
            if (!AllVisible(view, c) || OutsideOutput(view, c)) continue;
            drawn |= DrawCell(cr, picture, c, i * w, (cells - 1 - j) * h, w, h, alpha, false);
        }
    return drawn;
}

}  // namespace

bool DrawImageQuad(cairo_t* cr, const CameraView& view, const WorldQuad& quad, cairo_surface_t* surface,
                   const engine::Rect& region, float alpha) {
    if (region.width <= 0 || region.height <= 0) return false;
    const Corners c = Project(view, quad);
    const bool visible = AllVisible(view, c);
    if (visible && OutsideOutput(view, c)) return false;
    // The region as a surface of its own, so scaling pads with its edge pixels instead of its neighbours
    // in the atlas.
    cairo_surface_t* picture =
        cairo_surface_create_for_rectangle(surface, region.x, region.y, region.width, region.height);
    bool drawn;
    const float distortion = visible ? Distortion(c) : 1e9f;
    if (distortion < 0.5f) {
        drawn = DrawCell(cr, picture, c, 0, 0, region.width, region.height, alpha, true);
    } else {
        const int cells = visible ? std::clamp(static_cast<int>(std::ceil(distortion / 2)), 2, 16) : 16;
        drawn = DrawCells(cr, view, quad, picture, region, alpha, cells);
    }
    cairo_surface_destroy(picture);
    return drawn;
}

bool Upright(const CameraView& view, const WorldQuad& quad, UprightBox& out) {
    const Corners c = Project(view, quad);
    if (!AllVisible(view, c)) return false;
    constexpr float kSlack = 0.01f;  // pixels
    const ScreenPoint &ll = c[0], &lr = c[1], &ur = c[2], &ul = c[3];
    const bool rows = std::abs(ul.y - ur.y) < kSlack && std::abs(ll.y - lr.y) < kSlack;
    const bool columns = std::abs(ul.x - ll.x) < kSlack && std::abs(ur.x - lr.x) < kSlack;
    if (!rows || !columns) return false;
    out = {std::min(ul.x, ur.x), std::min(ul.y, ll.y), std::max(ul.x, ur.x),
           std::max(ul.y, ll.y), ur.x < ul.x,          ll.y < ul.y};
    return true;
}

bool QuadPath(cairo_t* cr, const CameraView& view, const WorldQuad& quad) {
    const Corners c = Project(view, quad);
    if (!AllVisible(view, c)) return false;
    OutlinePath(cr, c);
    return true;
}

}  // namespace render
