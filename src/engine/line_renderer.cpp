/*
 * Stores a polyline's points and derives what drawing needs from them: world positions, and width,
 * colour and texture u along the line. TextureCoordinates measures the result of WorldPositions,
 * so for local points u follows the node's scale. Nothing is cached; each call works from the
 * current fields.
 */
#include "engine/line_renderer.h"

#include <algorithm>

#include "engine/node.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    m_positions.resize(static_cast<size_t>(std::max(count, 0)));
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index >= 0 && index < positionCount()) m_positions[index] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? m_positions[index] : Vector3{};
}

void LineRenderer::SetPositions(const std::vector<Vector3>& positions) {
    m_positions = positions;
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
    if (useWorldSpace) return m_positions;
    std::vector<Vector3> out;
    out.reserve(m_positions.size());
    for (const Vector3& p : m_positions) out.push_back(node().TransformPoint(p));
    return out;
}

float LineRenderer::WidthAt(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    return startWidth + (endWidth - startWidth) * t;
}

Color LineRenderer::ColorAt(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return {mix(startColor.r, endColor.r), mix(startColor.g, endColor.g), mix(startColor.b, endColor.b),
            mix(startColor.a, endColor.a)};
}

std::vector<float> LineRenderer::TextureCoordinates() const {
    const std::vector<Vector3> points = WorldPositions();
    std::vector<float> u(points.size(), 0);
    // A running length: points at x = 0, 3 and 4 give u = 0, 3, 4, which Stretch turns into 0,
    // 0.75, 1.
    for (size_t i = 1; i < points.size(); ++i) u[i] = u[i - 1] + (points[i] - points[i - 1]).Length();
    // A line whose points all coincide has length 0 and keeps its zeros instead of dividing by 0.
    if (textureMode == TextureMode::Stretch && !u.empty() && u.back() > 0) {
        const float length = u.back();
        for (float& v : u) v /= length;
    }
    return u;
}

}  // namespace engine
