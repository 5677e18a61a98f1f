/*
 * Runs a skeleton's pose from an animation state and maps the result into the scene through the
 * node. Skeleton and state are created together from the same data and cleared together. Advance
 * moves the state's time first, then rebuilds the pose, so positions and corners read afterwards
 * belong to that step.
 */
#include "engine/skeleton_animation.h"

#include "engine/engine.h"
#include "engine/node.h"

namespace engine {

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    if (m_advancing) {
        m_retiredState = std::move(m_state);
        m_retiredSkeleton = std::move(m_skeleton);
    }
    m_state.reset();
    m_skeleton.reset();
    if (!data) return;
    m_skeleton = std::make_unique<Skeleton>(data);
    m_state = std::make_unique<AnimationState>(std::move(data));
}

bool SkeletonAnimation::SetSkin(std::string_view name) {
    return m_skeleton && m_skeleton->SetSkin(name);
}

std::optional<Vector3> SkeletonAnimation::BoneWorldPosition(std::string_view name) const {
    if (!m_skeleton) return std::nullopt;
    const Bone* bone = m_skeleton->FindBone(name);
    if (!bone) return std::nullopt;
    return node().TransformPoint({bone->worldX, bone->worldY, 0});
}

std::vector<SkeletonAnimation::DrawnAttachment> SkeletonAnimation::DrawnAttachments() const {
    std::vector<DrawnAttachment> out;
    if (!m_skeleton) return out;
    for (size_t i = 0; i < m_skeleton->slots().size(); ++i) {
        std::array<Vector2, 4> corners;
        // Slots showing nothing are skipped, so an index in the result is not a slot index.
        if (!m_skeleton->AttachmentCorners(static_cast<int>(i), corners)) continue;
        const Slot& slot = m_skeleton->slots()[i];
        DrawnAttachment d{slot.attachment, slot.color, {}};
        for (int c = 0; c < 4; ++c) d.corners[c] = node().TransformPoint({corners[c].x, corners[c].y, 0});
        out.push_back(d);
    }
    return out;
}

void SkeletonAnimation::Advance(float seconds) {
    if (!m_state) return;
    AnimationState* state = m_state.get();
    m_advancing = true;
    state->Update(seconds);
    m_advancing = false;
    const bool replaced = m_state.get() != state;  // a listener set other data: it starts in its setup pose
    m_retiredState.reset();
    m_retiredSkeleton.reset();
    if (replaced || !m_skeleton) return;
    // Local bone values restart from setup, so the last step's pose does not accumulate. Slots are
    // not reset here and keep their attachment and colour unless changed. World transforms come
    // last because they derive from the local values.
    m_skeleton->SetBonesToSetupPose();
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
}

void SkeletonAnimation::Update() {
    Advance(static_cast<float>(engine().clock().deltaTime) * timeScale);
}

}  // namespace engine
