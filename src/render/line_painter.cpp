#include "render/line_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/material.h"

namespace render {
namespace {

struct Point {
    float x, y;
};

// One point of a strip: its two edges on the screen, its colour and its texture's u.
struct StripPoint {
    ScreenPoint at;
    float halfWidth;
    engine::Color color;
    float u;
    Point left{}, right{};
};

engine::Color Multiply(const engine::Color& a, const engine::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

engine::Color Mix(const engine::Color& a, const engine::Color& b) {
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}

Point Normal(const StripPoint& from, const StripPoint& to) {
    const float dx = to.at.x - from.at.x, dy = to.at.y - from.at.y, length = std::hypot(dx, dy);
    return {-dy / length, dx / length};
}

// Edges of every point: the segment's normal at the ends, the mitre of the two segments' normals between
// them (at most 4 half widths out, so a sharp turn stays near its point).
void PlaceEdges(std::vector<StripPoint>& strip) {
    const size_t n = strip.size();
    std::vector<Point> normals(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) normals[i] = Normal(strip[i], strip[i + 1]);
    for (size_t i = 0; i < n; ++i) {
        Point normal = normals[std::min(i, n - 2)];
        float reach = 1;
        if (i > 0 && i + 1 < n) {
            const Point sum{normals[i - 1].x + normals[i].x, normals[i - 1].y + normals[i].y};
            const float length = std::hypot(sum.x, sum.y);
            if (length > 1e-3f) {
                normal = {sum.x / length, sum.y / length};
                reach = 1 / std::max(normal.x * normals[i].x + normal.y * normals[i].y, 0.25f);
            }
        }
        StripPoint& p = strip[i];
        const float out = p.halfWidth * reach;
        p.left = {p.at.x + normal.x * out, p.at.y + normal.y * out};
        p.right = {p.at.x - normal.x * out, p.at.y - normal.y * out};
    }
}

// The strip's outline: along the left edge, back along the right.
void OutlinePath(cairo_t* cr, const std::vector<StripPoint>& strip) {
    cairo_new_path(cr);
    cairo_move_to(cr, strip.front().left.x, strip.front().left.y);
    for (size_t i = 1; i < strip.size(); ++i) cairo_line_to(cr, strip[i].left.x, strip[i].left.y);
    for (size_t i = strip.size(); i-- > 0;) cairo_line_to(cr, strip[i].right.x, strip[i].right.y);
    cairo_close_path(cr);
}

void SegmentPath(cairo_t* cr, const StripPoint& a, const StripPoint& b) {
    cairo_new_path(cr);
    cairo_move_to(cr, a.left.x, a.left.y);
    cairo_line_to(cr, b.left.x, b.left.y);
    cairo_line_to(cr, b.right.x, b.right.y);
    cairo_line_to(cr, a.right.x, a.right.y);
    cairo_close_path(cr);
}

void FillInColours(cairo_t* cr, const std::vector<StripPoint>& strip) {
    const bool oneColour = std::all_of(
        strip.begin(), strip.end(), [&strip](const StripPoint& p) { return p.color == strip.front().color; });
    cairo_pattern_t* pattern;
    if (oneColour) {
        const engine::Color& c = strip.front().color;
        pattern = cairo_pattern_create_rgba(c.r, c.g, c.b, c.a);
    } else {
        // One patch per segment, its colours at its corners: the colours blend along the line seamlessly.
        pattern = cairo_pattern_create_mesh();
        for (size_t i = 0; i + 1 < strip.size(); ++i) {
            const StripPoint &a = strip[i], &b = strip[i + 1];
            cairo_mesh_pattern_begin_patch(pattern);
            cairo_mesh_pattern_move_to(pattern, a.left.x, a.left.y);
            cairo_mesh_pattern_line_to(pattern, b.left.x, b.left.y);
            cairo_mesh_pattern_line_to(pattern, b.right.x, b.right.y);
            cairo_mesh_pattern_line_to(pattern, a.right.x, a.right.y);
            const engine::Color* corners[4] = {&a.color, &b.color, &b.color, &a.color};
            for (unsigned c = 0; c < 4; ++c)
                cairo_mesh_pattern_set_corner_color_rgba(pattern, c, corners[c]->r, corners[c]->g,
                                                         corners[c]->b, corners[c]->a);
            cairo_mesh_pattern_end_patch(pattern);
        }
    }
    OutlinePath(cr, strip);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// Texture pixels of segment a-b onto its quad: (u_a, v=1) on a's left edge, (u_b, v=1) on b's left edge,
// (u_a, v=0) on a's right edge.
bool SegmentMatrix(const StripPoint& a, const StripPoint& b, const engine::Material& material, int width,
                   int height, cairo_matrix_t& m) {
    const engine::Vector2 offset = material.mainTextureOffset, scale = material.mainTextureScale;
    const double ua = (a.u * scale.x + offset.x) * width, ub = (b.u * scale.x + offset.x) * width;
    const double top = (1 - (scale.y + offset.y)) * height;  // v = 1, in pixels from the top
    const double across = scale.y * height;                  // from v = 1 down to v = 0
    if (std::abs(ub - ua) < 1e-6 || std::abs(across) < 1e-6) return false;
    m.xx = (b.left.x - a.left.x) / (ub - ua);
    m.yx = (b.left.y - a.left.y) / (ub - ua);
    m.xy = (a.right.x - a.left.x) / across;
    m.yy = (a.right.y - a.left.y) / across;
    m.x0 = a.left.x - m.xx * ua - m.xy * top;
    m.y0 = a.left.y - m.yx * ua - m.yy * top;
    return std::abs(m.xx * m.yy - m.xy * m.yx) > 1e-12;
}

void FillTextured(cairo_t* cr, const std::vector<StripPoint>& strip, const engine::Material& material,
                  const TintedTexture& texture) {
    // The segments are painted edge to edge into a group the size of the strip's box, and the group is
    // then filled through the strip's smooth outline.
    OutlinePath(cr, strip);
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
    cairo_clip(cr);
    cairo_push_group(cr);
    for (size_t i = 0; i + 1 < strip.size(); ++i) {
        const engine::Color tint = Mix(strip[i].color, strip[i + 1].color);
        cairo_surface_t* surface = texture(tint);
        cairo_matrix_t m;
        if (!surface ||
            !SegmentMatrix(strip[i], strip[i + 1], material, cairo_image_surface_get_width(surface),
                           cairo_image_surface_get_height(surface), m))
            continue;
        cairo_save(cr);
        SegmentPath(cr, strip[i], strip[i + 1]);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_clip(cr);
        cairo_transform(cr, &m);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, tint.a);
        cairo_restore(cr);
    }
    cairo_pop_group_to_source(cr);
    OutlinePath(cr, strip);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The line's points on the screen, cut into runs at points outside the planes; points that land on
// the one before are dropped.
std::vector<std::vector<StripPoint>> Runs(const CameraView& view, const engine::LineRenderer& line) {
    const std::vector<engine::Vector3> points = line.WorldPositions();
    const std::vector<float> u = line.TextureCoordinates();
    std::vector<float> along(points.size(), 0);
    for (size_t i = 1; i < points.size(); ++i) along[i] = along[i - 1] + (points[i] - points[i - 1]).Length();
    const float length = points.empty() ? 0 : along.back();
    const engine::Color tint = line.material ? line.material->color : engine::Color{1, 1, 1, 1};

    std::vector<std::vector<StripPoint>> runs(1);
    for (size_t i = 0; i < points.size(); ++i) {
        const ScreenPoint at = view.Project(points[i]);
        if (!view.Visible(at.depth)) {
            if (!runs.back().empty()) runs.emplace_back();
            continue;
        }
        std::vector<StripPoint>& run = runs.back();
        if (!run.empty() && std::hypot(at.x - run.back().at.x, at.y - run.back().at.y) < 1e-3f) continue;
        const float t =
            length > 0 ? along[i] / length : static_cast<float>(i) / std::max<size_t>(points.size() - 1, 1);
        run.push_back(
            {at, line.WidthAt(t) * view.PixelsPerUnit(at.depth) / 2, Multiply(line.ColorAt(t), tint), u[i]});
    }
    std::erase_if(runs, [](const std::vector<StripPoint>& run) { return run.size() < 2; });
    return runs;
}

}  // namespace

bool DrawLine(cairo_t* cr, const CameraView& view, const engine::LineRenderer& line,
              const TintedTexture& texture) {
    bool drawn = false;
    for (std::vector<StripPoint>& strip : Runs(view, line)) {
        PlaceEdges(strip);
        if (texture && line.material)
            FillTextured(cr, strip, *line.material, texture);
        else
            FillInColours(cr, strip);
        drawn = true;
    }
    return drawn;
}

}  // namespace render
