#pragma once
// A skeleton drawn and animated on a node: every frame it advances its animation state by the game's
// scaled frame time (times its own timeScale), poses the skeleton and updates the bones' world transforms.
// The skeleton's space is the node's x-y plane, so a bone's scene position is the node's TransformPoint of
// the bone's (worldX, worldY, 0).
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/animation_state.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"

namespace engine {

class SkeletonAnimation : public Renderer {
  public:
    float timeScale = 1;

    // Starts over with a fresh pose and no animation; null clears it.
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
    bool valid() const { return m_skeleton != nullptr; }
    // Null until skeleton data is set.
    Skeleton* skeleton() { return m_skeleton.get(); }
    AnimationState* state() { return m_state.get(); }

    // Switches the skin when the data has one of that name.
    bool SetSkin(std::string_view name);
    // A named bone's position in the scene, after the last pose.
    std::optional<Vector3> BoneWorldPosition(std::string_view bone) const;

    // What the drawing layer paints, back to front: each shown attachment's image, tint (slot colour) and
    // corners in the scene (lower-left, lower-right, upper-right, upper-left of the image).
    struct DrawnAttachment {
        const RegionAttachment* attachment = nullptr;
        Color color;
        std::array<Vector3, 4> corners;
    };
    std::vector<DrawnAttachment> DrawnAttachments() const;

    // Advances and poses by `seconds` of animation time (Update passes the frame's).
    void Advance(float seconds);
    void Update() override;

  private:
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<AnimationState> m_state;
    // A listener may replace the data while the state reports: the old pair lives until Advance returns.
    bool m_advancing = false;
    std::unique_ptr<Skeleton> m_retiredSkeleton;
    std::unique_ptr<AnimationState> m_retiredState;
};

}  // namespace engine
