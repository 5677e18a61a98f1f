#pragma once
// Quadratic Bezier curves for the line effects.
#include <vector>

#include "engine/math.h"

namespace host {

// (1 - t)^2 p0 + 2 (1 - t) t p1 + t^2 p2.
inline engine::Vector3 QuadraticBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                            const engine::Vector3& p2) {
    const float u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

// Replaces `points` by the curve at t = i / segments for i = 1..segments: the start point itself is not
// included and the last point is exactly p2.
inline void SampleQuadraticBezier(const engine::Vector3& p0, const engine::Vector3& p1,
                                  const engine::Vector3& p2, int segments,
                                  std::vector<engine::Vector3>& points) {
    points.clear();
    for (int i = 1; i <= segments; ++i)
        points.push_back(QuadraticBezierPoint(static_cast<float>(i) / segments, p0, p1, p2));
}

}  // namespace host
