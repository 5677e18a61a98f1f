#pragma once
// The shared, read-only description of a skeleton (docs/skeleton-format.md): bones in a hierarchy, slots in
// draw order, skins of image attachments, events, and animations of bone and attachment timelines.
// Skeleton (the pose of one unit) and AnimationState read it; many units share one SkeletonData.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

struct BoneData {
    std::string name;
    int parent = -1;  // index of a bone before this one; -1 for the root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // shown in the setup pose; empty: none
    Color color{1, 1, 1, 1};
};

// An image placed in its bone's space.
struct RegionAttachment {
    std::string name;
    std::string image;  // the sprite or texture to draw
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
};

struct Skin {
    std::string name;
    // Per slot index: attachment name -> attachment.
    std::vector<std::map<std::string, RegionAttachment, std::less<>>> slots;
    const RegionAttachment* Find(int slot, std::string_view attachment) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// An event key of an animation: its time and values (the declared ones unless the key sets its own).
struct Event {
    std::string name;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum class CurveType { Linear, Stepped, Bezier };

// One key of a bone timeline: rotate uses `a` (degrees added to the setup rotation); translate uses a, b
// (added to the setup position); scale uses a, b (multiplying the setup scale). `curve` shapes the way
// from this key to the next; a Bezier curve runs from (0, 0) to (1, 1) through the control points
// (cx1, cy1) and (cx2, cy2), x being the fraction of time and y the fraction of the value.
struct BoneKey {
    float time = 0;
    float a = 0, b = 0;
    CurveType curve = CurveType::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
};

// The fraction of the value a Bezier key has reached at `x`, the fraction of the time (0..1).
float BezierFraction(const BoneKey& key, float x);

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    int bone = 0;
    Kind kind = Kind::Rotate;
    std::vector<BoneKey> keys;  // ascending time
};

struct AttachmentKey {
    float time = 0;
    std::string attachment;  // empty: hide the slot's attachment
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<AttachmentKey> keys;  // ascending time
};

struct Animation {
    std::string name;
    float duration = 0;  // the latest key or event
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> attachments;
    std::vector<Event> events;  // ascending time
};

struct SkeletonData {
    std::string name;
    std::vector<BoneData> bones;  // parents before children
    std::vector<SlotData> slots;  // draw order, back to front
    std::vector<Skin> skins;      // "default" first when present
    std::vector<EventData> events;
    std::vector<Animation> animations;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const Skin* FindSkin(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
};

// Reads the JSON form. On failure returns false with an error that starts with `file` and names the
// element at fault.
bool ParseSkeletonData(std::string_view text, const std::string& file, SkeletonData& out, std::string& error);

}  // namespace engine
