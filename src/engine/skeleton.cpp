/*
 * Holds a live pose over shared, read-only skeleton data. Bones and slots are built parallel to
 * the data's vectors, so an index found by name in the data also addresses the pose. Callers
 * change local bone values, then run UpdateWorldTransform; worldRotation and AttachmentCorners
 * read its results and are stale until it has run. Slots keep both an attachment name and a
 * resolved pointer, so a skin switch can look the same name up again.
 */
#include "engine/skeleton.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

}  // namespace

// The angle of the bone's transformed x axis (a, c), in -180..180: a = 0, c = 1 gives 90.
float Bone::worldRotation() const {
    return std::atan2(c, a) / kRadians;
}

void Bone::SetToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {
    m_bones.resize(m_data->bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) {
        // Points into the vector owned by m_data, which the skeleton keeps alive through its
        // shared pointer.
        m_bones[i].data = &m_data->bones[i];
        m_bones[i].parent = m_data->bones[i].parent;
    }
    m_slots.resize(m_data->slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].data = &m_data->slots[i];
    // Null when the data has no "default" skin; Resolve copes with that. It must be set before the
    // slots are posed, since that resolves attachments.
    m_skin = m_data->FindSkin("default");
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    const int i = m_data->FindBone(name);
    return i < 0 ? nullptr : &m_bones[i];
}

const Bone* Skeleton::FindBone(std::string_view name) const {
    const int i = m_data->FindBone(name);
    return i < 0 ? nullptr : &m_bones[i];
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& b : m_bones) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].color = m_slots[i].data->color;
        SetAttachment(static_cast<int>(i), m_slots[i].data->attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    for (Bone& bone : m_bones) {
        const float r = bone.rotation * kRadians;
        const float cosR = std::cos(r), sinR = std::sin(r);
        const float la = cosR * bone.scaleX, lb = -sinR * bone.scaleY;
        const float lc = sinR * bone.scaleX, ld = cosR * bone.scaleY;
        if (bone.parent < 0) {
            bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
            bone.worldX = bone.x, bone.worldY = bone.y;
            continue;
        }
        // The parent already holds this pass's transform because its index is lower. With a parent
        // turned 90 degrees (a 0, b -1, c 1, d 0) at (10, 0), a child at local (5, 0) lands at
        // (10, 5).
        const Bone& p = m_bones[bone.parent];
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    }
}

bool Skeleton::SetSkin(std::string_view name) {
    const Skin* skin = m_data->FindSkin(name);
    if (!skin) return false;
    m_skin = skin;
    // The name is copied first because SetAttachment assigns to the very string the view would
    // otherwise point into.
    for (size_t i = 0; i < m_slots.size(); ++i)
        SetAttachment(static_cast<int>(i), std::string(m_slots[i].attachmentName));
    return true;
}

const RegionAttachment* Skeleton::Resolve(int slot, std::string_view attachment) const {
    if (m_skin)
        if (const RegionAttachment* a = m_skin->Find(slot, attachment)) return a;
    if (const Skin* fallback = m_data->FindSkin("default"); fallback && fallback != m_skin)
        return fallback->Find(slot, attachment);
    return nullptr;
}

// An unresolved name is still stored, with a null attachment, so a later skin that has it can show
// it.
void Skeleton::SetAttachment(int slot, std::string_view attachment) {
    Slot& s = m_slots[slot];
    s.attachmentName = attachment;
    s.attachment = attachment.empty() ? nullptr : Resolve(slot, attachment);
}

bool Skeleton::AttachmentCorners(int slot, std::array<Vector2, 4>& corners) const {
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size() || !m_slots[slot].attachment) return false;
    const RegionAttachment& a = *m_slots[slot].attachment;
    const Bone& bone = m_bones[m_slots[slot].data->bone];
    const float r = a.rotation * kRadians, cosR = std::cos(r), sinR = std::sin(r);
    const float hw = a.width * a.scaleX / 2, hh = a.height * a.scaleY / 2;
    const Vector2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const float px = a.x + local[i].x * cosR - local[i].y * sinR;
        const float py = a.y + local[i].x * sinR + local[i].y * cosR;
        corners[i] = {bone.a * px + bone.b * py + bone.worldX, bone.c * px + bone.d * py + bone.worldY};
    }
    return true;
}

bool Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
    const int i = m_data->FindSlot(slot);
    // Resolving before assigning leaves the slot as it was when the attachment is unknown.
    if (i < 0 || (!attachment.empty() && !Resolve(i, attachment))) return false;
    SetAttachment(i, attachment);
    return true;
}

}  // namespace engine
