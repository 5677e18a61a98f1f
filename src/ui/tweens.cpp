/*
 * Holds the list of running tweens and feeds them time. Start stamps a tween with the current
 * frame and appends it; Advance and Kill walk a copy of the list, since callbacks can change the
 * real one, and then call Compact to drop what has been killed. A tween killed through its own
 * pointer stays listed until the next Compact, so queries test killed() themselves.
 */
#include "ui/tweens.h"

#include <algorithm>

#include "engine/main_thread.h"
#include "engine/time.h"

namespace ui {

Tweens& Tweens::Instance() {
    static Tweens tweens;
    return tweens;
}

std::shared_ptr<Tweener> Tweens::Start(TweenValue start, TweenValue end, double duration) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    auto tween = std::make_shared<Tweener>(start, end, duration, engine::Time::frameCount());
    m_tweens.push_back(tween);
    return tween;
}

std::shared_ptr<Tweener> Tweens::To(float start, float end, double duration) {
    return Start(TweenValue::Of(start), TweenValue::Of(end), duration);
}
std::shared_ptr<Tweener> Tweens::To(engine::Vector2 start, engine::Vector2 end, double duration) {
    return Start(TweenValue::Of(start), TweenValue::Of(end), duration);
}
std::shared_ptr<Tweener> Tweens::To(engine::Vector3 start, engine::Vector3 end, double duration) {
    return Start(TweenValue::Of(start), TweenValue::Of(end), duration);
}
std::shared_ptr<Tweener> Tweens::To(engine::Color start, engine::Color end, double duration) {
    return Start(TweenValue::Of(start), TweenValue::Of(end), duration);
}

bool Tweens::IsTweening(const void* target) const {
    // Tweens without a target store null, so a null query must not match them.
    return target && std::any_of(m_tweens.begin(), m_tweens.end(),
                                 [target](const auto& t) { return !t->killed() && t->target() == target; });
}

void Tweens::Kill(const void* target, bool complete) {
    if (!target) return;
    const std::vector<std::shared_ptr<Tweener>> snapshot = m_tweens;
    for (const auto& tween : snapshot)
        if (tween->target() == target) tween->Kill(complete);
    Compact();
}

void Tweens::KillAll() {
    // The list is emptied before any callback runs, so a tween started by a killed-is-complete
    // callback lands in the fresh list and survives.
    const std::vector<std::shared_ptr<Tweener>> snapshot = std::move(m_tweens);
    m_tweens.clear();
    m_lastFrame = -1;
    for (const auto& tween : snapshot) tween->Kill(false);
}

size_t Tweens::count() const {
    return std::count_if(m_tweens.begin(), m_tweens.end(), [](const auto& t) { return !t->killed(); });
}

void Tweens::Advance(double gameSeconds, double realSeconds, int64_t frame) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (frame == m_lastFrame) return;
    m_lastFrame = frame;
    // Callbacks may start or kill tweens; the snapshot keeps this pass stable.
    const std::vector<std::shared_ptr<Tweener>> snapshot = m_tweens;
    // A tween killed earlier in this pass is still in the snapshot, but its own Advance returns at
    // once. Tweens started by callbacks are not in it.
    for (const auto& tween : snapshot)
        tween->Advance(tween->ignoreEngineTimeScale() ? realSeconds : gameSeconds, frame);
    Compact();
}

void Tweens::Compact() {
    std::erase_if(m_tweens, [](const auto& t) { return t->killed(); });
}

}  // namespace ui
