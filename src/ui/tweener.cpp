/*
 * Turns elapsed seconds into an interpolated value. Advance adds the frame's time, works out the
 * position within the current play and hands it to Apply, which eases it, stores the value and
 * runs the update callback. Once the last play is over, Advance goes through Kill(true), so a
 * natural end and a forced one share the path through Finish.
 */
#include "ui/tweener.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // frame-time sums drift below round numbers

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
}  // namespace

Tweener::Tweener(TweenValue start, TweenValue end, double duration, int64_t createdFrame)
    : m_start(start),
      m_end(end),
      m_value(start),
      m_duration(std::max(0.0, duration)),
      m_createdFrame(createdFrame) {}

Tweener& Tweener::SetEase(Ease ease) {
    m_ease = ease;
    return *this;
}
Tweener& Tweener::SetDelay(double seconds) {
    m_delay = std::max(0.0, seconds);
    return *this;
}
Tweener& Tweener::SetRepeat(int repeat, bool yoyo) {
    m_repeat = std::max(-1, repeat);
    m_yoyo = yoyo;
    return *this;
}
Tweener& Tweener::SetTarget(const void* target) {
    m_target = target;
    return *this;
}
Tweener& Tweener::SetIgnoreEngineTimeScale(bool ignore) {
    m_ignoreTimeScale = ignore;
    return *this;
}
Tweener& Tweener::OnUpdate(Callback callback) {
    m_onUpdate = std::move(callback);
    return *this;
}
Tweener& Tweener::OnComplete(Callback callback) {
    m_onComplete = std::move(callback);
    return *this;
}
Tweener& Tweener::SetKilledIsComplete(bool killedIsComplete) {
    m_killedIsComplete = killedIsComplete;
    return *this;
}

void Tweener::Kill(bool complete) {
    if (m_killed) return;
    if (complete) {
        // An odd number of yoyo repeats ends on a backward play: with repeat 1 the second play
        // finishes at the start value. Endless tweens (-1) jump to the end value.
        const bool backwards = m_yoyo && m_repeat > 0 && m_repeat % 2 == 1;
        Apply(backwards ? 0 : 1);
        Finish();
    } else if (m_killedIsComplete) {
        Finish();
    }
    m_killed = true;
    // A callback running now holds its own copy (Apply, Finish), so dropping these is safe.
    m_onUpdate = nullptr;
    m_onComplete = nullptr;
}

void Tweener::Advance(double seconds, int64_t frame) {
    // A tween made in frame 10 first gains time in frame 11, so it isn't charged for a delta that
    // passed before it existed.
    if (m_killed || frame <= m_createdFrame) return;
    m_elapsed += seconds;
    const double t = m_elapsed - m_delay;
    if (t + kTimeEpsilon < 0) return;
    const double total = m_duration * (m_repeat + 1);
    // Ten steps of 0.1 sum to 0.9999999999999999, which without the epsilon would miss a total of
    // 1.0 and finish a frame late.
    if (m_repeat >= 0 && t + kTimeEpsilon >= total) {
        Kill(true);
        return;
    }
    if (m_duration <= 0) return;  // repeating without end over no time: nothing to show between ends
    // With duration 0.5 and yoyo, t = 0.6 gives cycles 1 and normalized 0.2, which is flipped to
    // 0.8 because odd plays run backwards.
    const double cycles = std::floor(t / m_duration);
    double normalized = (t - cycles * m_duration) / m_duration;
    if (m_yoyo && static_cast<int64_t>(cycles) % 2 == 1) normalized = 1 - normalized;
    Apply(normalized);
}

void Tweener::Apply(double normalized) {
    const float e = EaseValue(m_ease, static_cast<float>(normalized));
    m_value = {Lerp(m_start.x, m_end.x, e), Lerp(m_start.y, m_end.y, e), Lerp(m_start.z, m_end.z, e),
               Lerp(m_start.w, m_end.w, e)};
    if (m_onUpdate) {
        Callback update = m_onUpdate;  // the callback may replace itself
        update(*this);
    }
}

void Tweener::Finish() {
    m_completed = true;
    // Set before the callback runs, so a Kill from inside it returns at once.
    m_killed = true;
    Callback complete = std::move(m_onComplete);
    m_onComplete = nullptr;
    m_onUpdate = nullptr;
    if (complete) complete(*this);
}

}  // namespace ui
