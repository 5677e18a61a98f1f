/*
 * Turns a node's transform and the lens settings into view and projection matrices, and converts
 * points between the world and output pixels. Both conversions rest on half the view's height at
 * the point's depth, which aspect() turns into half its width. Sizes come from pixelWidth() and
 * pixelHeight(), so a target size changes aspect, projection and conversions together.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace engine {
namespace {

// A destroyed or inactive node ends the walk for its whole subtree.
void CollectCameras(const Node& node, std::vector<Camera*>& out) {
    if (node.IsDestroyed() || !node.activeInHierarchy()) return;
    for (const auto& c : node.components())
        if (auto* camera = dynamic_cast<Camera*>(c.get());
            camera && !camera->IsDestroyed() && camera->enabled())
            out.push_back(camera);
    for (const auto& child : node.children()) CollectCameras(*child, out);
}

}  // namespace

int Camera::pixelWidth() const {
    return m_targetWidth > 0 ? m_targetWidth : Screen::width();
}

int Camera::pixelHeight() const {
    return m_targetHeight > 0 ? m_targetHeight : Screen::height();
}

void Camera::SetTargetSize(int width, int height) {
    // A negative size becomes 0, which the getters read as not set, each axis on its own.
    m_targetWidth = std::max(width, 0);
    m_targetHeight = std::max(height, 0);
}

float Camera::aspect() const {
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

bool Camera::Draws(int layer) const {
    // Shifting by a negative count or by 32 and more is undefined, so such layers are refused
    // first. With a mask of 5 (binary 101), layer 2 passes and layer 1 does not.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(cullingMask) >> layer) & 1u;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Vector3 p = node().position();
    // The conjugate equals the inverse only for a unit quaternion. The translation stands on the
    // right, so it applies first.
    return glm::mat4_cast(glm::conjugate(node().rotation())) *
           glm::translate(glm::mat4(1), glm::vec3(-p.x, -p.y, -p.z));
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const glm::vec4 v = worldToCameraMatrix() * glm::vec4(world.x, world.y, world.z, 1);
    float halfHeight = orthographicSize;
    // At 60 degrees and z = 10 this is 10 * tan(30 degrees), about 5.77. Behind the camera z is
    // negative and so are both halves, which mirrors x and y; the sign of the returned z tells.
    if (!orthographic) halfHeight = v.z != 0 ? v.z * std::tan(glm::radians(fieldOfView) / 2) : 0;
    const float halfWidth = halfHeight * aspect();
    const float ndcX = halfWidth != 0 ? v.x / halfWidth : 0;
    const float ndcY = halfHeight != 0 ? v.y / halfHeight : 0;
    return {(ndcX + 1) / 2 * static_cast<float>(pixelWidth()),
            (ndcY + 1) / 2 * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    const float ndcX = w > 0 ? screen.x / w * 2 - 1 : 0;
    const float ndcY = h > 0 ? screen.y / h * 2 - 1 : 0;
    const float halfHeight =
        orthographic ? orthographicSize : screen.z * std::tan(glm::radians(fieldOfView) / 2);
    return CameraToWorld({ndcX * halfHeight * aspect(), ndcY * halfHeight, screen.z});
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic) return {origin, node().forward()};
    const Vector3 along = origin - node().position();
    const float length = along.Length();
    // With a near plane at distance 0 the origin is the camera's own position, so there is no
    // direction to normalise and the node's forward is used.
    return {origin, length > 0 ? along * (1 / length) : node().forward()};
}

Vector3 Camera::CameraToWorld(const Vector3& c) const {
    const glm::vec3 w = node().rotation() * glm::vec3(c.x, c.y, c.z);
    return node().position() + Vector3{w.x, w.y, w.z};
}

std::vector<Camera*> Camera::AllCameras(const Engine& engine) {
    std::vector<Camera*> cameras;
    for (const auto& root : engine.roots()) CollectCameras(*root, cameras);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

}  // namespace engine
