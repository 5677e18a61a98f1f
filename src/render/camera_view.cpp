#include "render/camera_view.h"

#include <cmath>
#include <glm/trigonometric.hpp>

namespace render {

CameraView::CameraView(const engine::Camera& camera)
    : m_worldToClip(camera.projectionMatrix() * camera.worldToCameraMatrix()),
      m_width(camera.pixelWidth()),
      m_height(camera.pixelHeight()),
      m_near(camera.nearClipPlane),
      m_far(camera.farClipPlane),
      m_orthographic(camera.orthographic),
      m_halfHeightPerDepth(std::tan(glm::radians(camera.fieldOfView) / 2)),
      m_orthographicSize(camera.orthographicSize) {}

ScreenPoint CameraView::Project(const engine::Vector3& world) const {
    const glm::vec4 clip = m_worldToClip * glm::vec4(world.x, world.y, world.z, 1);
    // Left-handed projections carry the camera-space depth in w (perspective); orthographic ones keep
    // w at 1 and the depth only in z, scaled to -1..1 between the planes.
    const float depth = m_orthographic ? (clip.z + 1) / 2 * (m_far - m_near) + m_near : clip.w;
    const float w = m_orthographic ? 1.0f : clip.w;
    if (w == 0) return {m_width / 2.0f, m_height / 2.0f, depth};
    return {(clip.x / w + 1) / 2 * static_cast<float>(m_width),
            (1 - clip.y / w) / 2 * static_cast<float>(m_height), depth};
}

float CameraView::PixelsPerUnit(float depth) const {
    const float halfHeight = m_orthographic ? m_orthographicSize : depth * m_halfHeightPerDepth;
    return halfHeight > 0 ? static_cast<float>(m_height) / (2 * halfHeight) : 0;
}

}  // namespace render
