#pragma once
// A camera's mapping from the world to its output in pixels as the drawing layer uses it: x to the right
// and y down from the output's top-left corner (a cairo surface's orientation), with the distance in
// front of the camera. Built once per drawn camera from the camera's own matrices.
#include <glm/mat4x4.hpp>

#include "engine/camera.h"
#include "engine/math.h"

namespace render {

struct ScreenPoint {
    float x = 0, y = 0;
    float depth = 0;  // distance in front of the camera, world units
};

class CameraView {
  public:
    explicit CameraView(const engine::Camera& camera);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The point's place on the output; meaningful only where Visible(depth).
    ScreenPoint Project(const engine::Vector3& world) const;
    // Between the near and the far plane.
    bool Visible(float depth) const { return depth >= m_near && depth <= m_far; }
    // Output pixels per world unit across the view at `depth` (a line's width at that distance).
    float PixelsPerUnit(float depth) const;

  private:
    glm::mat4 m_worldToClip;
    int m_width, m_height;
    float m_near, m_far;
    bool m_orthographic;
    float m_halfHeightPerDepth;  // perspective: the view's half height at distance 1
    float m_orthographicSize;
};

}  // namespace render
