#pragma once
// One value tween: a float, 2D vector, 3D vector or colour moving from a start to an end value over a
// duration, with an ease, a delay, repeats (optionally back and forth) and update and complete callbacks.
// Made by Tweens::To and advanced by Tweens once per frame; callbacks may kill this or other tweens.
#include <cstdint>
#include <functional>

#include "engine/math.h"
#include "ui/ease.h"

namespace ui {

// Up to four components; a float tween uses x, a colour r g b a as x y z w.
struct TweenValue {
    float x = 0, y = 0, z = 0, w = 0;

    static TweenValue Of(float v) { return {v, 0, 0, 0}; }
    static TweenValue Of(engine::Vector2 v) { return {v.x, v.y, 0, 0}; }
    static TweenValue Of(engine::Vector3 v) { return {v.x, v.y, v.z, 0}; }
    static TweenValue Of(engine::Color c) { return {c.r, c.g, c.b, c.a}; }
    engine::Vector2 vec2() const { return {x, y}; }
    engine::Vector3 vec3() const { return {x, y, z}; }
    engine::Color color() const { return {x, y, z, w}; }
};

class Tweener {
  public:
    using Callback = std::function<void(Tweener&)>;

    Tweener(TweenValue start, TweenValue end, double duration, int64_t createdFrame);

    Tweener& SetEase(Ease ease);
    Tweener& SetDelay(double seconds);
    // Plays `repeat` more times after the first (-1: without end); with `yoyo` every second play runs
    // backwards.
    Tweener& SetRepeat(int repeat, bool yoyo = false);
    // Any object the tween animates, for Tweens::IsTweening and Tweens::Kill.
    Tweener& SetTarget(const void* target);
    // Advances on real time instead of game time.
    Tweener& SetIgnoreEngineTimeScale(bool ignore);
    Tweener& OnUpdate(Callback callback);
    Tweener& OnComplete(Callback callback);
    // A kill without `complete` still runs the complete callback (the value stays where it is).
    Tweener& SetKilledIsComplete(bool killedIsComplete);

    // Stops the tween; with `complete` it first jumps to its end and runs the complete callback. A
    // stopped tween lets go of its callbacks (and whatever they hold).
    void Kill(bool complete = false);

    const TweenValue& value() const { return m_value; }
    const TweenValue& startValue() const { return m_start; }
    const TweenValue& endValue() const { return m_end; }
    double duration() const { return m_duration; }
    double delay() const { return m_delay; }
    int repeat() const { return m_repeat; }
    bool yoyo() const { return m_yoyo; }
    Ease ease() const { return m_ease; }
    const void* target() const { return m_target; }
    bool ignoreEngineTimeScale() const { return m_ignoreTimeScale; }
    bool killedIsComplete() const { return m_killedIsComplete; }
    // Seconds since the tween started, the delay included.
    double elapsed() const { return m_elapsed; }
    bool completed() const { return m_completed; }
    bool killed() const { return m_killed; }

  private:
    friend class Tweens;
    void Advance(double seconds, int64_t frame);
    void Apply(double normalized);
    void Finish();

    TweenValue m_start, m_end, m_value;
    double m_duration;
    double m_delay = 0;
    int m_repeat = 0;
    bool m_yoyo = false;
    Ease m_ease = kDefaultEase;
    const void* m_target = nullptr;
    bool m_ignoreTimeScale = false;
    bool m_killedIsComplete = false;
    Callback m_onUpdate, m_onComplete;
    double m_elapsed = 0;
    int64_t m_createdFrame;
    bool m_completed = false;
    bool m_killed = false;
};

}  // namespace ui
