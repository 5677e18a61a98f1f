/*
 * Keeps shared timers in a list ordered by adding, with at most one per key. Advance adds the
 * frame's time to each and runs those that are due, working on a copy of the list while callbacks
 * change the real one.
 */
#include "ui/timers.h"

#include <algorithm>

#include "engine/main_thread.h"
#include "engine/time.h"

namespace ui {

namespace {
// Sums of frame times drift below round numbers (0.1 ten times is 0.9999...); this absorbs that.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Timers& Timers::Instance() {
    static Timers timers;
    return timers;
}

void Timers::Add(double interval, int repeat, const void* key, Callback callback) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    // A replaced timer loses its place and its elapsed time: the new one goes to the end.
    Remove(key);
    auto timer = std::make_shared<Timer>(Timer{key, std::max(0.0, interval), std::max(0, repeat), 0,
                                               engine::Time::frameCount(), false, std::move(callback)});
    m_timers.push_back(std::move(timer));
}

bool Timers::Exists(const void* key) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [key](const auto& t) { return t->key == key; });
}

void Timers::Remove(const void* key) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [key](const auto& t) { return t->key == key; });
    if (it == m_timers.end()) return;
    (*it)->removed = true;
    m_timers.erase(it);
}

void Timers::Clear() {
    for (auto& timer : m_timers) timer->removed = true;
    m_timers.clear();
    m_lastFrame = -1;
}

void Timers::Advance(double seconds, int64_t frame) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (frame == m_lastFrame) return;
    m_lastFrame = frame;
    // A snapshot keeps each timer alive while its callback adds or removes timers.
    const std::vector<std::shared_ptr<Timer>> snapshot = m_timers;
    for (const auto& timer : snapshot) {
        // The snapshot can still hold timers that an earlier callback removed; the flag skips
        // them.
        if (timer->removed || timer->addedFrame >= frame) continue;
        timer->elapsed += seconds;
        if (timer->elapsed + kTimeEpsilon < timer->interval) continue;
        // The overshoot carries over: interval 1 at 1.3 leaves 0.3. At 2.5 the remaining 1.5 is
        // another full interval, so it drops to 0.
        timer->elapsed = std::max(0.0, timer->elapsed - timer->interval);
        if (timer->elapsed + kTimeEpsilon >= timer->interval) timer->elapsed = 0;
        const bool last = timer->repeat == 1;
        if (timer->repeat > 1) --timer->repeat;
        // Removed before the call, so a timer the callback adds under this key survives.
        if (last) Remove(timer->key);
        Callback callback = timer->callback;  // the callback may replace its own timer
        if (callback) callback();
    }
}

}  // namespace ui
