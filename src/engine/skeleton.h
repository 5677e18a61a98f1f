#pragma once
// The pose of one skeleton: bones with local values and world transforms (in the skeleton's own 2D space,
// y up, degrees counter-clockwise), slots with the attachment they show, and the skin attachments come from.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton_data.h"

namespace engine {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
    // World transform: x' = a x + b y + worldX, y' = c x + d y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float worldRotation() const;  // degrees
    void SetToSetupPose();
};

struct Slot {
    const SlotData* data = nullptr;
    std::string attachmentName;                    // empty: shows nothing
    const RegionAttachment* attachment = nullptr;  // resolved in the skin, then in "default"
    Color color{1, 1, 1, 1};
};

class Skeleton {
  public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *m_data; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return m_data; }
    std::vector<Bone>& bones() { return m_bones; }
    const std::vector<Bone>& bones() const { return m_bones; }
    // In draw order, back to front.
    std::vector<Slot>& slots() { return m_slots; }
    const std::vector<Slot>& slots() const { return m_slots; }
    Bone* FindBone(std::string_view name);
    const Bone* FindBone(std::string_view name) const;

    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Parents before children, so one pass suffices.
    void UpdateWorldTransform();

    // The skin attachments are looked up in first (then in "default"). Switching keeps each slot's
    // attachment name and resolves it again. False, changing nothing, when the skin does not exist.
    bool SetSkin(std::string_view name);
    const Skin* skin() const { return m_skin; }
    // Shows `attachment` (empty: nothing) in a slot; false when the slot or (non-empty) attachment is
    // unknown.
    bool SetAttachment(std::string_view slot, std::string_view attachment);
    void SetAttachment(int slot, std::string_view attachment);

    // The corners of a slot's attachment in the skeleton's space after the last world update: lower-left,
    // lower-right, upper-right, upper-left of the image. False when the slot shows nothing.
    bool AttachmentCorners(int slot, std::array<Vector2, 4>& corners) const;

  private:
    const RegionAttachment* Resolve(int slot, std::string_view attachment) const;

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    const Skin* m_skin = nullptr;
};

}  // namespace engine
