/*
 * Plays by running a linear tween from 0 to the duration, whose value is the current time. A
 * natural end and Stop(true) both go through Finish.
 */
#include "ui/transition.h"

#include <algorithm>

#include "ui/tweens.h"

namespace ui {

Transition::Transition(std::string name, double duration)
    : m_name(std::move(name)), m_duration(std::max(0.0, duration)) {}

Transition::~Transition() {
    // The tween's callbacks capture `this`.
    if (m_tween) m_tween->Kill(false);
}

void Transition::Play(int times, double delay, Callback onComplete) {
    if (m_tween) m_tween->Kill(false);
    m_onComplete = std::move(onComplete);
    m_playing = true;
    m_time = 0;
    m_tween = Tweens::Instance().To(0.0f, static_cast<float>(m_duration), m_duration);
    m_tween->SetEase(Ease::Linear)
        .SetDelay(delay)
        .SetRepeat(times > 0 ? times - 1 : -1)
        .SetTarget(this)
        .OnUpdate([this](Tweener& t) { m_time = t.value().x; })
        .OnComplete([this](Tweener&) { Finish(); });
}

void Transition::Stop(bool processCallback) {
    if (!m_playing) return;
    if (m_tween) m_tween->Kill(false);
    if (processCallback) {
        Finish();
        return;
    }
    m_playing = false;
    m_time = 0;
    m_tween.reset();
    m_onComplete = nullptr;
}

void Transition::Finish() {
    m_playing = false;
    m_time = 0;
    m_tween.reset();
    // State is reset and the callback moved out first, so the callback can call Play again.
    Callback callback = std::move(m_onComplete);
    m_onComplete = nullptr;
    if (callback) callback();
}

}  // namespace ui
