#pragma once
// A camera component: looks along its node's forward (+z) with its node's up (+y), in perspective (vertical
// field of view) or orthographic (half height) projection, and maps points between the world and its
// output in pixels (x to the right, y up from the bottom edge, z the distance in front of the camera).
#include <glm/mat4x4.hpp>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  public:
    enum class ClearFlags { SolidColor, Depth, Nothing };

    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Cameras draw in ascending depth: a higher depth draws later, on top.
    float depth = 0;
    // Bit n set: nodes of layer n are drawn.
    int cullingMask = -1;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};

    // The output's size in pixels: the target size when one is set (a render target), else the screen.
    int pixelWidth() const;
    int pixelHeight() const;
    void SetTargetSize(int width, int height);
    void ClearTargetSize() { SetTargetSize(0, 0); }
    // Width over height of the output (1 when the output has no height).
    float aspect() const;

    // Whether nodes of `layer` (0..31) pass the culling mask.
    bool Draws(int layer) const;

    // World to camera space (the inverse of the node's world position and rotation; scale ignored) and
    // camera space to clip space (left-handed, depth -1..1 between the near and far planes).
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;

    // A point in front of a perspective camera at distance 0 has no screen position: x and y are then
    // those of the view's centre.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // `screen.z` is the distance in front of the camera of the point wanted.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // From the near plane through the screen point (pixels; z ignored), into the view.
    Ray ScreenPointToRay(const Vector3& screen) const;

    // The enabled cameras on active nodes of the scene, in drawing order (ascending depth, ties in scene
    // order).
    static std::vector<Camera*> AllCameras(const Engine& engine);

  private:
    Vector3 CameraToWorld(const Vector3& cameraSpace) const;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
};

}  // namespace engine
