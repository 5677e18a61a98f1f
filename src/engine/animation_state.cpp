/*
 * Advances animation tracks over time and poses a skeleton from them. Update moves each track's
 * clock, collects the events and completions it passed and lets queued entries take over; Apply
 * only reads that state and writes bones and attachments. State changes put notices into
 * m_notices, and Dispatch delivers them at the end of the public call that caused them. Calls made
 * by a listener therefore find the tracks in a finished state, and their notices join the round
 * already running.
 */
#include "engine/animation_state.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kMaxPassesPerUpdate = 100;  // a huge step on a short loop reports this many passes at most

// The value of a timeline at `time`: held before the first and after the last key.
void Sample(const std::vector<BoneKey>& keys, float time, float& a, float& b) {
    // Finds the first key later than `time`, so the key before it is the last one at or before
    // `time`. The keys must be sorted by time and not be empty.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const BoneKey& k) { return t < k.time; });
    if (after == keys.begin()) {
        a = keys.front().a, b = keys.front().b;
        return;
    }
    const BoneKey& k0 = *(after - 1);
    if (after == keys.end() || k0.curve == CurveType::Stepped) {
        a = k0.a, b = k0.b;
        return;
    }
    const BoneKey& k1 = *after;
    const float span = k1.time - k0.time;
    // Keys at 0 s and 2 s with values 10 and 30, sampled at 0.5 s, give f = 0.25 and the value 15.
    float f = span > 0 ? (time - k0.time) / span : 1;
    if (k0.curve == CurveType::Bezier) f = BezierFraction(k0, f);
    a = k0.a + (k1.a - k0.a) * f;
    b = k0.b + (k1.b - k0.b) * f;
}

// Brings an angle into -180..180 so that a mix turns the short way. From 5 to 355 degrees the
// difference of 350 becomes -10, and half of the mix lands on 0 instead of 180.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Moves the keyed bones from their current values towards the animation's by `alpha`. Rotation and
// translation keys are offsets from the setup pose, scale keys are factors on it. Attachments
// cannot be blended and switch at once, whatever `alpha` is.
void ApplyAnimation(const Animation& anim, float time, float alpha, Skeleton& skeleton) {
    auto& bones = skeleton.bones();
    for (const BoneTimeline& t : anim.bones) {
        Bone& bone = bones[t.bone];
        float a = 0, b = 0;
        Sample(t.keys, time, a, b);
        switch (t.kind) {
            case BoneTimeline::Kind::Rotate: {
                const float target = bone.data->rotation + a;
                bone.rotation =
                    alpha >= 1 ? target : bone.rotation + WrapDegrees(target - bone.rotation) * alpha;
                break;
            }
            case BoneTimeline::Kind::Translate:
                bone.x += (bone.data->x + a - bone.x) * alpha;
                bone.y += (bone.data->y + b - bone.y) * alpha;
                break;
            case BoneTimeline::Kind::Scale:
                bone.scaleX += (bone.data->scaleX * a - bone.scaleX) * alpha;
                bone.scaleY += (bone.data->scaleY * b - bone.scaleY) * alpha;
                break;
        }
    }
    for (const AttachmentTimeline& t : anim.attachments) {
        const auto after = std::upper_bound(t.keys.begin(), t.keys.end(), time,
                                            [](float v, const AttachmentKey& k) { return v < k.time; });
        // Before the first key the slot shows its setup attachment; after that, the one of the
        // last key passed.
        const std::string& name =
            after == t.keys.begin() ? skeleton.slots()[t.slot].data->attachment : (after - 1)->attachment;
        if (skeleton.slots()[t.slot].attachmentName != name) skeleton.SetAttachment(t.slot, name);
    }
}

}  // namespace

float TrackEntry::animationTime() const {
    const float duration = animation->duration;
    // Also keeps fmod from dividing by zero, which would give NaN.
    if (duration <= 0) return 0;
    return loop ? std::fmod(trackTime, duration) : std::min(trackTime, duration);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {}

void AnimationState::SetMix(std::string_view from, std::string_view to, float duration) {
    m_mixes[{std::string(from), std::string(to)}] = duration;
}

// The pair is directional: a mix set for A to B does not apply to B to A, which falls back to
// defaultMix.
float AnimationState::MixDuration(const Animation& from, const Animation& to) const {
    const auto it = m_mixes.find(std::pair{from.name, to.name});
    return it == m_mixes.end() ? defaultMix : it->second;
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    return track >= 0 && static_cast<size_t>(track) < m_tracks.size() ? m_tracks[track].get() : nullptr;
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    const Animation* anim = m_data->FindAnimation(name);
    if (!anim || track < 0 || track >= kMaxTracks) return nullptr;
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = anim;
    entry->track = track;
    entry->loop = loop;
    TrackEntry* raw = entry.get();
    if (TrackEntry* current = GetCurrent(track)) current->next.reset();  // queued entries never started
    Replace(track, std::move(entry));
    Dispatch();
    return raw;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    TrackEntry* last = GetCurrent(track);
    // SetAnimation also rejects an unknown name or a track out of range, so neither needs a check
    // before this.
    if (!last) return SetAnimation(track, name, loop);
    const Animation* anim = m_data->FindAnimation(name);
    if (!anim) return nullptr;
    while (last->next) last = last->next.get();
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = anim;
    entry->track = track;
    entry->loop = loop;
    if (delay > 0) {
        entry->startAt = delay;
    } else {
        // Rounds the playing entry's time up to the end of its current pass. With a looping
        // duration of 2 and a track time of 5, passes is 3 and the start is 6; a delay of -0.5
        // makes it 5.5. An entry that has not played yet counts as one pass.
        const float duration = last->animation->duration;
        const float passes =
            duration > 0 && last->loop ? std::max(1.0f, std::ceil(last->trackTime / duration)) : 1;
        entry->startAt = std::max(0.0f, duration * passes + delay);
    }
    TrackEntry* raw = entry.get();
    last->next = std::move(entry);
    return raw;
}

void AnimationState::ClearTrack(int track) {
    if (!GetCurrent(track)) return;
    // The track is emptied before the End notices go out, so a listener that queues an animation
    // here starts it at once.
    std::unique_ptr<TrackEntry> entry = std::move(m_tracks[track]);
    entry->next.reset();
    End(std::move(entry));
    Dispatch();
}

void AnimationState::ClearTracks() {
    for (size_t t = 0; t < m_tracks.size(); ++t) ClearTrack(static_cast<int>(t));
}

// Makes `entry` current and keeps the one it replaces as mixingFrom while a mix runs. The replaced
// entry's own unfinished mix ends here, so at most one older entry is held per track. Notices are
// queued as Start of the new entry, End of the older mix, then End of the replaced entry if there
// is no mix time.
void AnimationState::Replace(int track, std::unique_ptr<TrackEntry> entry) {
    // Growing leaves null entries on skipped tracks, which is why Update and Apply test each one.
    if (static_cast<size_t>(track) >= m_tracks.size()) m_tracks.resize(track + 1);
    std::unique_ptr<TrackEntry> previous = std::move(m_tracks[track]);
    Notify({AnimationNotice::Kind::Start, track, entry->animation->name, {}});
    if (previous) {
        entry->mixDuration = MixDuration(*previous->animation, *entry->animation);
        if (previous->mixingFrom) End(std::move(previous->mixingFrom));
        if (entry->mixDuration > 0)
            entry->mixingFrom = std::move(previous);
        else
            End(std::move(previous));
    }
    m_tracks[track] = std::move(entry);
}

// Reports an entry mixed from before the entry itself. The entry is destroyed on return; the
// notice carries its own copy of the track and name.
void AnimationState::End(std::unique_ptr<TrackEntry> entry) {
    if (entry->mixingFrom) End(std::move(entry->mixingFrom));
    Notify({AnimationNotice::Kind::End, entry->track, entry->animation->name, {}});
}

void AnimationState::Update(float delta) {
    delta *= timeScale;
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        if (!m_tracks[t]) continue;
        // Advancing comes first, so a Complete of the current entry is queued ahead of the Start
        // of its successor.
        UpdateTrack(*m_tracks[t], delta);
        StartQueued(static_cast<int>(t));
    }
    Dispatch();
}

void AnimationState::UpdateTrack(TrackEntry& entry, float delta) {
    if (entry.mixingFrom) {
        // The outgoing entry keeps moving so that its pose does not freeze during the mix, but it
        // reports no events or completions. The mix time itself ignores the entry's own timeScale.
        entry.mixingFrom->trackTime += delta * entry.mixingFrom->timeScale;
        entry.mixTime += delta;
        if (entry.mixTime >= entry.mixDuration) End(std::move(entry.mixingFrom));
    }
    const float from = entry.trackTime;
    entry.trackTime += delta * entry.timeScale;
    ReportPasses(entry, from, entry.trackTime);
}

// A queued entry takes over once its predecessor reached its start; the time beyond it carries over.
void AnimationState::StartQueued(int track) {
    TrackEntry* current = m_tracks[track].get();
    // Repeats because one long step may run through several short queued entries; each carries the
    // rest of the queue in its own `next`.
    while (current && current->next && current->trackTime >= current->next->startAt) {
        std::unique_ptr<TrackEntry> next = std::move(current->next);
        // Converts track time back to seconds: 0.4 beyond the start at timeScale 2 is 0.2 s, which
        // UpdateTrack then scales by the new entry's rate. The lower bound avoids a division by
        // zero.
        const float overshoot = (current->trackTime - next->startAt) / std::max(current->timeScale, 1e-6f);
        next->trackTime = 0;
        Replace(track, std::move(next));
        // Replace has moved or freed the old entry, so the pointer must be read again.
        current = m_tracks[track].get();
        if (overshoot > 0) UpdateTrack(*current, overshoot);
    }
}

// Events whose time falls in [from, to) of each pass, plus those at the very end of a pass that
// completes; a completion for every pass that ends.
void AnimationState::ReportPasses(const TrackEntry& entry, float from, float to) {
    const Animation& anim = *entry.animation;
    const float duration = anim.duration;
    if (to <= from) return;
    if (duration <= 0) {
        // Without a length there are no passes to count: a single play completes on its first
        // advance, a loop on every advance.
        if (from == 0 || entry.loop) Notify({AnimationNotice::Kind::Complete, entry.track, anim.name, {}});
        return;
    }
    // The track time of a finished single play goes on growing, for queued entries to start by,
    // but there is nothing left to report.
    if (!entry.loop && from >= duration) return;
    float start = from;
    for (int pass = 0; pass < kMaxPassesPerUpdate; ++pass) {
        // With a duration of 2, a step from 1.5 to 4.5 covers [1.5, 2), [2, 4) and [4, 4.5) and
        // reports two completions.
        const float passStart = std::floor(start / duration) * duration;
        const float passEnd = passStart + duration;
        const float end = std::min(to, passEnd);
        const bool completes = to >= passEnd;
        for (const Event& e : anim.events) {
            const float at = passStart + e.time;
            // An event exactly at the duration lies outside the half-open range, hence the second
            // condition. One exactly at `to` inside a pass waits for the next update, which starts
            // there.
            if ((at >= start && at < end) || (completes && e.time == duration && start < passEnd))
                Notify({AnimationNotice::Kind::Event, entry.track, anim.name, e});
        }
        if (!completes) return;
        Notify({AnimationNotice::Kind::Complete, entry.track, anim.name, {}});
        if (!entry.loop || to <= passEnd) return;
        start = passEnd;
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    for (const auto& entry : m_tracks) {
        if (!entry) continue;
        float alpha = 1;
        if (const TrackEntry* from = entry->mixingFrom.get()) {
            // The outgoing animation is applied in full, then the new one pulls the bones towards
            // itself: 0.05 s into a 0.2 s mix it covers a quarter of the way.
            ApplyAnimation(*from->animation, from->animationTime(), 1, skeleton);
            alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1;
        }
        ApplyAnimation(*entry->animation, entry->animationTime(), alpha, skeleton);
    }
}

int AnimationState::AddListener(Listener listener) {
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void AnimationState::RemoveListener(int id) {
    // The slot is only cleared, not erased, because Dispatch may be walking this vector.
    for (auto& [lid, listener] : m_listeners)
        if (lid == id) listener = nullptr;  // compacted after dispatching
}

void AnimationState::Notify(AnimationNotice notice) {
    m_notices.push_back(std::move(notice));
}

void AnimationState::Dispatch() {
    // A nested call leaves its notices to the outer loop, which rereads the size and so delivers
    // them in order.
    if (m_dispatching) return;
    m_dispatching = true;
    for (size_t i = 0; i < m_notices.size(); ++i) {
        const AnimationNotice notice = m_notices[i];  // a copy: a listener may add notices
        // The listener is called through a copy, so it may remove itself while it runs. Indexes
        // stay usable when a listener adds another and the vector reallocates; the added one also
        // receives the current notice.
        for (size_t l = 0; l < m_listeners.size(); ++l)
            if (auto listener = m_listeners[l].second) listener(notice);
    }
    m_notices.clear();
    std::erase_if(m_listeners, [](const auto& l) { return !l.second; });
    m_dispatching = false;
}

}  // namespace engine
