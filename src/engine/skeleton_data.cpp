/*
 * Parses skeleton JSON into SkeletonData and answers lookups by name on it. ParseSkeletonData
 * hands the parsed document to a Reader, whose section methods fill one SkeletonData in dependency
 * order: bones, slots, skins, events, animations. Later sections turn names into indices of
 * earlier ones, so those vectors must not be reordered once something refers to them. Failures
 * travel up as false, with the message left in the reader's error. BezierFraction evaluates the
 * curves stored in bone keys and relies on limits checked while reading.
 */
#include "engine/skeleton_data.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// Reads one document; the first fault ends the read with a message naming the element.
class Reader {
  public:
    Reader(const std::string& file, SkeletonData& out) : m_file(file), m_out(out) {}
    bool Read(const Json& root);
    std::string error;

  private:
    // Returns false in every case, so a caller can record the message and leave in one statement.
    // For a file named hero.json this gives: hero.json: bone "arm": is defined twice.
    bool Fail(const std::string& where, const std::string& what) {
        error = m_file + ": " + where + ": " + what;
        return false;
    }
    bool Number(const Json& object, const char* key, float& value, const std::string& where);
    bool Text(const Json& object, const char* key, std::string& value, const std::string& where);
    bool Bones(const Json& bones);
    bool Slots(const Json& slots);
    bool Skins(const Json& skins);
    bool Attachment(const Json& j, const std::string& name, RegionAttachment& out, const std::string& where);
    bool Events(const Json& events);
    bool Animations(const Json& animations);
    bool BoneTimelines(const Json& bones, Animation& anim, const std::string& where);
    bool Keys(const Json& keys, BoneTimeline& timeline, const std::string& where);
    bool Curve(const Json& key, BoneKey& k, const std::string& where);
    bool SlotTimelines(const Json& slots, Animation& anim, const std::string& where);
    bool EventKeys(const Json& events, Animation& anim, const std::string& where);
    bool KeyTime(const Json& key, float previous, float& time, const std::string& where);

    // Both members are references: the file name and the output must outlive the reader.
    const std::string& m_file;
    SkeletonData& m_out;
};

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// A missing key counts as success and leaves value untouched, so callers put the default in value
// beforehand. An explicit null is a fault here, unlike in Text.
bool Reader::Number(const Json& object, const char* key, float& value, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number()) return Fail(where, Quoted(key) + " must be a number");
    value = it->get<float>();
    return true;
}

bool Reader::Text(const Json& object, const char* key, std::string& value, const std::string& where) {
    const auto it = object.find(key);
    // Null is treated like a missing key, so the caller's default stays.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return Fail(where, Quoted(key) + " must be a string");
    value = it->get<std::string>();
    return true;
}

bool Reader::Read(const Json& root) {
    if (!root.is_object()) return Fail("document", "must be a JSON object");
    const auto bones = root.find("bones");
    if (bones == root.end() || !bones->is_array() || bones->empty())
        return Fail("document", "needs a non-empty \"bones\" array");
    if (!Bones(*bones)) return false;
    // The contains test must come first: operator[] on a const JSON object requires the key to
    // exist. The order of these four calls matters too, as skins need the slots, and animations
    // need bones, slots and events.
    if (root.contains("slots") && !Slots(root["slots"])) return false;
    if (root.contains("skins") && !Skins(root["skins"])) return false;
    if (root.contains("events") && !Events(root["events"])) return false;
    if (root.contains("animations") && !Animations(root["animations"])) return false;
    return true;
}

// Builds the bone list so that a parent's index is lower than its child's, which lets
// Skeleton::UpdateWorldTransform work in a single forward pass. The first bone is the one root,
// because naming a parent there finds an empty list and fails.
bool Reader::Bones(const Json& bones) {
    for (size_t i = 0; i < bones.size(); ++i) {
        const Json& j = bones[i];
        const std::string where = "bone " + std::to_string(i);
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
            return Fail(where, "needs a \"name\" string");
        BoneData b;
        b.name = j["name"].get<std::string>();
        const std::string at = "bone " + Quoted(b.name);
        if (m_out.FindBone(b.name) >= 0) return Fail(at, "is defined twice");
        std::string parent;
        if (!Text(j, "parent", parent, at)) return false;
        if (!parent.empty()) {
            // The bone itself is not in the list yet, so naming itself as parent fails just like
            // naming a later bone.
            b.parent = m_out.FindBone(parent);
            if (b.parent < 0)
                return Fail(at, "parent " + Quoted(parent) + " is not a bone defined before it");
        } else if (i > 0) {
            return Fail(at, "only the first bone may have no parent");
        }
        if (!Number(j, "x", b.x, at) || !Number(j, "y", b.y, at) || !Number(j, "rotation", b.rotation, at) ||
            !Number(j, "scaleX", b.scaleX, at) || !Number(j, "scaleY", b.scaleY, at) ||
            !Number(j, "length", b.length, at))
            return false;
        m_out.bones.push_back(std::move(b));
    }
    return true;
}

// Converts two hex digits at a time to 0..1. "ff8000" gives 1, 128 / 255 = about 0.502 and 0, with
// alpha left at 1; an eight-digit string sets alpha from its last pair. On failure out is
// unchanged.
bool ParseColor(const std::string& hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        const std::string part = hex.substr(i * 2, 2);
        // Both digits are checked before std::stoi, which would accept a sign or leading space and
        // throws when it finds no digits. The cast is needed because isxdigit is undefined for
        // negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(part[0])) ||
            !std::isxdigit(static_cast<unsigned char>(part[1])))
            return false;
        c[i] = static_cast<float>(std::stoi(part, nullptr, 16)) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool Reader::Slots(const Json& slots) {
    if (!slots.is_array()) return Fail("document", "\"slots\" must be an array");
    for (size_t i = 0; i < slots.size(); ++i) {
        const Json& j = slots[i];
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
            return Fail("slot " + std::to_string(i), "needs a \"name\" string");
        SlotData s;
        s.name = j["name"].get<std::string>();
        const std::string at = "slot " + Quoted(s.name);
        if (m_out.FindSlot(s.name) >= 0) return Fail(at, "is defined twice");
        std::string bone, color;
        if (!Text(j, "bone", bone, at) || !Text(j, "attachment", s.attachment, at) ||
            !Text(j, "color", color, at))
            return false;
        // Slots store the bone's index, not its name, so Skeleton can index its bones directly
        // when it computes corners. The slot's attachment name is not checked here, since skins
        // are read after slots.
        s.bone = m_out.FindBone(bone);
        if (s.bone < 0) return Fail(at, "bone " + Quoted(bone) + " is not defined");
        if (!color.empty() && !ParseColor(color, s.color))
            return Fail(at, "\"color\" must be RRGGBB or RRGGBBAA in hexadecimal");
        m_out.slots.push_back(std::move(s));
    }
    return true;
}

bool Reader::Attachment(const Json& j, const std::string& name, RegionAttachment& a,
                        const std::string& where) {
    if (!j.is_object()) return Fail(where, "must be an object");
    a.name = name;
    // The attachment's own name serves as its image unless the "image" key overrides it, so
    // several attachments can share one image under different names.
    a.image = name;
    return Text(j, "image", a.image, where) && Number(j, "x", a.x, where) && Number(j, "y", a.y, where) &&
           Number(j, "rotation", a.rotation, where) && Number(j, "scaleX", a.scaleX, where) &&
           Number(j, "scaleY", a.scaleY, where) && Number(j, "width", a.width, where) &&
           Number(j, "height", a.height, where);
}

bool Reader::Skins(const Json& skins) {
    if (!skins.is_object()) return Fail("document", "\"skins\" must be an object of skins by name");
    // Names are object keys and therefore unique after parsing, so no duplicate check is needed as
    // it is for the bone and slot arrays. Json keeps object keys sorted, so skins arrive in name
    // order, not in document order.
    for (const auto& [skinName, slots] : skins.items()) {
        const std::string at = "skin " + Quoted(skinName);
        if (!slots.is_object()) return Fail(at, "must be an object of slots by name");
        Skin skin;
        skin.name = skinName;
        // One map per slot, at the slot's index; slots the skin does not mention keep an empty
        // map. This needs the slot list to be complete already.
        skin.slots.resize(m_out.slots.size());
        for (const auto& [slotName, attachments] : slots.items()) {
            const int slot = m_out.FindSlot(slotName);
            if (slot < 0) return Fail(at, "slot " + Quoted(slotName) + " is not defined");
            if (!attachments.is_object()) return Fail(at + ", slot " + Quoted(slotName), "must be an object");
            for (const auto& [name, j] : attachments.items()) {
                RegionAttachment a;
                if (!Attachment(j, name, a, at + ", attachment " + Quoted(name))) return false;
                skin.slots[slot].emplace(name, std::move(a));
            }
        }
        m_out.skins.push_back(std::move(skin));
    }
    // Moves "default" to the front and keeps the others in order: blue, default, red becomes
    // default, blue, red. A document without a default skin is accepted and stays as it is.
    std::stable_partition(m_out.skins.begin(), m_out.skins.end(),
                          [](const Skin& s) { return s.name == "default"; });
    return true;
}

bool Reader::Events(const Json& events) {
    if (!events.is_object()) return Fail("document", "\"events\" must be an object of events by name");
    for (const auto& [name, j] : events.items()) {
        const std::string at = "event " + Quoted(name);
        if (!j.is_object()) return Fail(at, "must be an object");
        EventData e;
        e.name = name;
        float intValue = 0;
        if (!Number(j, "int", intValue, at) || !Number(j, "float", e.floatValue, at) ||
            !Text(j, "string", e.stringValue, at))
            return false;
        // The cast drops the fraction, so 2.7 is stored as 2.
        e.intValue = static_cast<int>(intValue);
        m_out.events.push_back(std::move(e));
    }
    return true;
}

bool Reader::KeyTime(const Json& key, float previous, float& time, const std::string& where) {
    if (!key.is_object()) return Fail(where, "keys must be objects");
    time = 0;
    if (!Number(key, "time", time, where)) return false;
    if (time < 0) return Fail(where, "a key's time is negative");
    if (time < previous) return Fail(where, "keys are not in ascending time");
    return true;
}

bool Reader::Keys(const Json& keys, BoneTimeline& timeline, const std::string& where) {
    // Empty arrays are refused because BoneTimelines reads the last key to extend the duration.
    if (!keys.is_array() || keys.empty()) return Fail(where, "must be a non-empty array of keys");
    const bool rotate = timeline.kind == BoneTimeline::Kind::Rotate;
    // The value of an omitted component: 1 for scale, 0 otherwise. A scale key with just "x": 2
    // becomes a = 2, b = 1, while a translate key with the same text becomes a = 2, b = 0.
    const float unit = timeline.kind == BoneTimeline::Kind::Scale ? 1.0f : 0.0f;
    float previous = 0;
    for (const Json& j : keys) {
        BoneKey k;
        if (!KeyTime(j, previous, k.time, where)) return false;
        previous = k.time;
        k.a = k.b = unit;
        // Rotation keys use a alone for the angle; b stays 0. The other two kinds put x in a and y
        // in b.
        if (rotate ? !Number(j, "angle", k.a, where)
                   : !Number(j, "x", k.a, where) || !Number(j, "y", k.b, where))
            return false;
        if (!Curve(j, k, where)) return false;
        timeline.keys.push_back(k);
    }
    return true;
}

// Reads how a key eases. A missing or null curve, or "linear", leaves k.curve at the default
// BoneKey gives it.
bool Reader::Curve(const Json& key, BoneKey& k, const std::string& where) {
    const auto it = key.find("curve");
    if (it == key.end() || it->is_null()) return true;
    if (it->is_array()) {
        float c[4];
        // An array of another length skips the loop and a non-number breaks out of it, so both
        // reach the same failure below. Success returns from inside, at the fourth number.
        for (size_t i = 0; i < 4 && it->size() == 4; ++i) {
            if (!(*it)[i].is_number()) break;
            c[i] = (*it)[i].get<float>();
            if (i == 3) {
                // BezierFraction's bisection depends on this range. The y values at c[1] and c[3]
                // are not limited, so a curve may overshoot its end values.
                if (c[0] < 0 || c[0] > 1 || c[2] < 0 || c[2] > 1)
                    return Fail(where, "a curve's x control values must lie in 0..1");
                k.curve = CurveType::Bezier;
                k.cx1 = c[0], k.cy1 = c[1], k.cx2 = c[2], k.cy2 = c[3];
                return true;
            }
        }
        return Fail(where, "a curve array must hold four numbers [cx1, cy1, cx2, cy2]");
    }
    // A value that is neither array nor string becomes an empty name and is reported as an unknown
    // curve.
    const std::string curve = it->is_string() ? it->get<std::string>() : std::string();
    if (curve == "stepped")
        k.curve = CurveType::Stepped;
    else if (curve != "linear")
        return Fail(where, "unknown curve " + Quoted(curve) + " (linear, stepped or [cx1, cy1, cx2, cy2])");
    return true;
}

// Adds one timeline for each bone and kind pair, so a bone with rotate and scale contributes two
// entries to anim.bones.
bool Reader::BoneTimelines(const Json& bones, Animation& anim, const std::string& where) {
    if (!bones.is_object()) return Fail(where, "\"bones\" must be an object of bones by name");
    for (const auto& [boneName, timelines] : bones.items()) {
        const int bone = m_out.FindBone(boneName);
        const std::string at = where + ", bone " + Quoted(boneName);
        if (bone < 0) return Fail(at, "is not defined");
        if (!timelines.is_object()) return Fail(at, "must be an object of timelines");
        for (const auto& [kindName, keys] : timelines.items()) {
            BoneTimeline t;
            t.bone = bone;
            if (kindName == "rotate")
                t.kind = BoneTimeline::Kind::Rotate;
            else if (kindName == "translate")
                t.kind = BoneTimeline::Kind::Translate;
            else if (kindName == "scale")
                t.kind = BoneTimeline::Kind::Scale;
            else
                return Fail(at, "unknown timeline " + Quoted(kindName) + " (rotate, translate or scale)");
            if (!Keys(keys, t, at + ", " + kindName)) return false;
            // Keys are in ascending time, so the last one is the latest. The duration grows to the
            // longest timeline: ends at 0.8 and 1.2 give 1.2, whichever is read first.
            anim.duration = std::max(anim.duration, t.keys.back().time);
            anim.bones.push_back(std::move(t));
        }
    }
    return true;
}

bool Reader::SlotTimelines(const Json& slots, Animation& anim, const std::string& where) {
    if (!slots.is_object()) return Fail(where, "\"slots\" must be an object of slots by name");
    for (const auto& [slotName, timelines] : slots.items()) {
        const int slot = m_out.FindSlot(slotName);
        const std::string at = where + ", slot " + Quoted(slotName);
        if (slot < 0) return Fail(at, "is not defined");
        if (!timelines.is_object()) return Fail(at, "must be an object of timelines");
        for (const auto& [kindName, keys] : timelines.items()) {
            if (kindName != "attachment")
                return Fail(at, "unknown timeline " + Quoted(kindName) + " (attachment)");
            if (!keys.is_array() || keys.empty())
                return Fail(at, "\"attachment\" must be a non-empty array of keys");
            AttachmentTimeline t;
            t.slot = slot;
            float previous = 0;
            for (const Json& j : keys) {
                AttachmentKey k;
                // The attachment name is stored without a look in the skins, because Skeleton
                // resolves names against whichever skin is current. KeyTime runs first, as it also
                // checks that the key is an object, which Text relies on.
                if (!KeyTime(j, previous, k.time, at) || !Text(j, "name", k.attachment, at)) return false;
                previous = k.time;
                t.keys.push_back(std::move(k));
            }
            anim.duration = std::max(anim.duration, t.keys.back().time);
            anim.attachments.push_back(std::move(t));
        }
    }
    return true;
}

// Copies the declared event's values into the key, then lets the key override them one by one. If
// the declaration has int 3 and float 0.5, a key with just "float": 2 fires with int 3 and float
// 2.
bool Reader::EventKeys(const Json& events, Animation& anim, const std::string& where) {
    if (!events.is_array()) return Fail(where, "\"events\" must be an array of keys");
    float previous = 0;
    for (const Json& j : events) {
        Event e;
        if (!KeyTime(j, previous, e.time, where + ", events") || !Text(j, "name", e.name, where))
            return false;
        previous = e.time;
        // Undeclared names are refused, since the declaration supplies the defaults. This is why
        // "events" is read before "animations".
        const auto declared = std::find_if(m_out.events.begin(), m_out.events.end(),
                                           [&e](const EventData& d) { return d.name == e.name; });
        if (declared == m_out.events.end())
            return Fail(where, "event " + Quoted(e.name) + " is not declared");
        e.intValue = declared->intValue;
        e.floatValue = declared->floatValue;
        e.stringValue = declared->stringValue;
        // Seeded with the declared value so that a key without "int" keeps it after the cast back.
        float intValue = static_cast<float>(e.intValue);
        if (!Number(j, "int", intValue, where) || !Number(j, "float", e.floatValue, where) ||
            !Text(j, "string", e.stringValue, where))
            return false;
        e.intValue = static_cast<int>(intValue);
        anim.duration = std::max(anim.duration, e.time);
        anim.events.push_back(std::move(e));
    }
    return true;
}

// The three parts are optional and each can extend anim.duration, which ends up as the latest key
// time among bones, slots and events. An animation is added to the output once its parts have been
// read without a fault.
bool Reader::Animations(const Json& animations) {
    if (!animations.is_object())
        return Fail("document", "\"animations\" must be an object of animations by name");
    for (const auto& [name, j] : animations.items()) {
        const std::string at = "animation " + Quoted(name);
        if (!j.is_object()) return Fail(at, "must be an object");
        Animation anim;
        anim.name = name;
        if (j.contains("bones") && !BoneTimelines(j["bones"], anim, at)) return false;
        if (j.contains("slots") && !SlotTimelines(j["slots"], anim, at)) return false;
        if (j.contains("events") && !EventKeys(j["events"], anim, at)) return false;
        m_out.animations.push_back(std::move(anim));
    }
    return true;
}

// Linear search with exact, case-sensitive comparison. It returns the first match, or -1 when
// there is none.
template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Gives the eased fraction y for a time fraction x on a curve from (0, 0) to (1, 1). It finds t
// where the curve's x equals the input, then evaluates y at that t. With control values 0.5, 0, 1,
// 0.5 and x = 0.6875, t converges to 0.5 and the result is 0.375 * 0.5 + 0.125 = 0.3125.
float BezierFraction(const BoneKey& key, float x) {
    // x(t) rises monotonically because both x control values lie in 0..1, so bisection finds t.
    auto at = [](float p1, float p2, float t) {
        const float u = 1 - t;
        // The end points 0 and 1 are built in: the term for the first vanishes, and the last term
        // is the weight of the second.
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float lo = 0, hi = 1, t = x;
    // Each step halves the interval, so after 24 it is 2^-24 wide, about 0.00000006, near the
    // precision of a float. The fixed count also bounds the cost per call.
    for (int i = 0; i < 24; ++i) {
        t = (lo + hi) / 2;
        if (at(key.cx1, key.cx2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return at(key.cy1, key.cy2, t);
}

// Takes any slot index and returns null when it is out of range or the slot lacks that name. The
// pointer refers into the skin's own map, so it lasts no longer than the skin.
const RegionAttachment* Skin::Find(int slot, std::string_view attachment) const {
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return nullptr;
    const auto it = slots[slot].find(attachment);
    return it == slots[slot].end() ? nullptr : &it->second;
}

int SkeletonData::FindBone(std::string_view name) const {
    return IndexByName(bones, name);
}

int SkeletonData::FindSlot(std::string_view name) const {
    return IndexByName(slots, name);
}

// The pointer refers into the skins vector and would dangle if skins were added or moved
// afterwards. Skeleton holds such pointers, which is why it also shares ownership of constant
// data.
const Skin* SkeletonData::FindSkin(std::string_view name) const {
    const int i = IndexByName(skins, name);
    return i < 0 ? nullptr : &skins[i];
}

const Animation* SkeletonData::FindAnimation(std::string_view name) const {
    const int i = IndexByName(animations, name);
    return i < 0 ? nullptr : &animations[i];
}

bool ParseSkeletonData(std::string_view text, const std::string& file, SkeletonData& out,
                       std::string& error) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = file + ": invalid JSON at byte " + std::to_string(e.byte);
        return false;
    }
    // Reading goes into a local object that is moved to out at the very end, so after a syntax
    // error or a rejected element the caller's data is still what it was.
    SkeletonData data;
    data.name = file;
    Reader reader(file, data);
    if (!reader.Read(root)) {
        error = reader.error;
        return false;
    }
    out = std::move(data);
    return true;
}

}  // namespace engine
