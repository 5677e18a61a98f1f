#pragma once
// Plays animations of one skeleton on numbered tracks (higher tracks apply over lower ones). Each track
// has a current entry, looping or once, and a queue of entries that follow it; a new entry mixes in over
// the mix time set for the pair of animations. Start, events, completion (each pass of a loop) and end are
// reported to listeners after the state has changed, so a listener may set or queue animations.
//
// A TrackEntry pointer stays valid until its End is reported.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton.h"

namespace engine {

struct TrackEntry {
    const Animation* animation = nullptr;
    int track = 0;
    bool loop = false;
    float trackTime = 0;  // seconds played, scaled by timeScale
    float timeScale = 1;
    float mixDuration = 0;  // of the mix from the entry before it
    float mixTime = 0;
    float startAt = 0;  // for a queued entry: the previous entry's track time at which this one starts
    std::unique_ptr<TrackEntry> mixingFrom;
    std::unique_ptr<TrackEntry> next;

    // Time inside the animation: wrapped when looping, held at the end otherwise.
    float animationTime() const;
};

struct AnimationNotice {
    enum class Kind { Start, Event, Complete, End };
    Kind kind = Kind::Start;
    int track = 0;
    std::string animation;
    Event event;  // for Kind::Event
};

class AnimationState {
  public:
    using Listener = std::function<void(const AnimationNotice&)>;
    static constexpr int kMaxTracks = 64;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    float timeScale = 1;
    float defaultMix = 0;
    void SetMix(std::string_view from, std::string_view to, float duration);
    float MixDuration(const Animation& from, const Animation& to) const;

    // Replaces the track's current entry (mixing from it) and drops its queue. Null for an unknown
    // animation or a track outside 0..kMaxTracks-1, changing nothing.
    TrackEntry* SetAnimation(int track, std::string_view animation, bool loop);
    // Queues an entry after the track's last one. It starts `delay` seconds into the one before it; a delay
    // of 0 or less counts from the end of that one's pass in progress (negative: earlier). On an empty track
    // it starts at once.
    TrackEntry* AddAnimation(int track, std::string_view animation, bool loop, float delay);
    TrackEntry* GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();

    // Advances time, starts queued entries, ends finished mixes and reports what happened.
    void Update(float delta);
    // Poses the skeleton's bones (from their current values, normally the setup pose) and attachments.
    void Apply(Skeleton& skeleton) const;

    int AddListener(Listener listener);
    void RemoveListener(int id);

  private:
    void UpdateTrack(TrackEntry& entry, float delta);
    void StartQueued(int track);
    void Replace(int track, std::unique_ptr<TrackEntry> entry);
    void ReportPasses(const TrackEntry& entry, float from, float to);
    void End(std::unique_ptr<TrackEntry> entry);
    void Notify(AnimationNotice notice);
    void Dispatch();

    std::shared_ptr<const SkeletonData> m_data;
    std::map<std::pair<std::string, std::string>, float, std::less<>> m_mixes;
    std::vector<std::unique_ptr<TrackEntry>> m_tracks;
    std::vector<AnimationNotice> m_notices;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
    bool m_dispatching = false;
};

}  // namespace engine
