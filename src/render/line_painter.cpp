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

// Segment a-b's quad, reaching `reach` pixels into the next one (so that the smoothed edges two pieces
// share leave no lighter seam).
void SegmentPath(cairo_t* cr, const StripPoint& a, const StripPoint& b, float reach) {
    const float dx = b.at.x - a.at.x, dy = b.at.y - a.at.y, length = std::hypot(dx, dy);
    const float ex = length > 0 ? dx / length * reach : 0, ey = length > 0 ? dy / length * reach : 0;
    cairo_new_path(cr);
    cairo_move_to(cr, a.left.x, a.left.y);
    cairo_line_to(cr, b.left.x + ex, b.left.y + ey);
    cairo_line_to(cr, b.right.x + ex, b.right.y + ey);
    cairo_line_to(cr, a.right.x, a.right.y);
    cairo_close_path(cr);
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

// The piece's source: its colour (the mean of its ends'), alone or tinting the texture.
bool SetPieceSource(cairo_t* cr, const StripPoint& a, const StripPoint& b, const engine::Material* material,
                    const TintedTexture& texture) {
    const engine::Color tint = Mix(a.color, b.color);
    if (!material || !texture) {
        cairo_set_source_rgba(cr, tint.r, tint.g, tint.b, tint.a);
        return true;
    }
    cairo_surface_t* surface = texture(tint);
    cairo_matrix_t m;
    if (!surface || !SegmentMatrix(a, b, *material, cairo_image_surface_get_width(surface),
                                   cairo_image_surface_get_height(surface), m))
        return false;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_invert(&m);  // a pattern's matrix maps the user space to the pattern's
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

StripPoint Between(const StripPoint& a, const StripPoint& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    StripPoint p{{mix(a.at.x, b.at.x), mix(a.at.y, b.at.y), mix(a.at.depth, b.at.depth)},
                 mix(a.halfWidth, b.halfWidth),
                 {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                  mix(a.color.a, b.color.a)},
                 mix(a.u, b.u)};
    p.left = {mix(a.left.x, b.left.x), mix(a.left.y, b.left.y)};
    p.right = {mix(a.right.x, b.right.x), mix(a.right.y, b.right.y)};
    return p;
}

// A segment whose colour changes is filled in pieces of one colour each, at most 1/32 of the way
// from one end's colour to the other's apart (steps the eye does not see; a gradient pattern costs
// several times more per pixel).
int Pieces(const StripPoint& a, const StripPoint& b) {
    const float change = std::max({std::abs(a.color.r - b.color.r), std::abs(a.color.g - b.color.g),
                                   std::abs(a.color.b - b.color.b), std::abs(a.color.a - b.color.a)});
    return std::clamp(static_cast<int>(std::ceil(change * 32)), 1, 32);
}

void Fill(cairo_t* cr, const std::vector<StripPoint>& strip, const engine::Material* material,
          const TintedTexture& texture) {
    const bool oneColour = std::all_of(
        strip.begin(), strip.end(), [&strip](const StripPoint& p) { return p.color == strip.front().color; });
    if (oneColour && !(material && texture)) {  // the whole strip at once, without joints
        const engine::Color& c = strip.front().color;
        OutlinePath(cr, strip);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_fill(cr);
        return;
    }
    for (size_t i = 0; i + 1 < strip.size(); ++i) {
        const int pieces = Pieces(strip[i], strip[i + 1]);
        StripPoint from = strip[i];
        for (int k = 1; k <= pieces; ++k) {
            const StripPoint to =
                k == pieces ? strip[i + 1] : Between(strip[i], strip[i + 1], static_cast<float>(k) / pieces);
            const bool last = k == pieces && i + 2 == strip.size();
            if (SetPieceSource(cr, from, to, material, texture)) {
                SegmentPath(cr, from, to, last ? 0 : 0.5f);
                cairo_fill(cr);
            }
            from = to;
        }
    }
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
        Fill(cr, strip, line.material.get(), texture);
        drawn = true;
    }
    return drawn;
}

}  // namespace render
