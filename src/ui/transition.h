#pragma once
// A transition: a named animation of a component that plays for its duration, advancing with the frame
// through the tween engine, and calls back when it ends.
#include <functional>
#include <memory>
#include <string>

namespace ui {

class Tweener;

class Transition {
  public:
    using Callback = std::function<void()>;

    Transition(std::string name, double duration);
    ~Transition();
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    const std::string& name() const { return m_name; }
    double duration() const { return m_duration; }
    bool playing() const { return m_playing; }
    // Seconds into the current play, 0 when not playing.
    double time() const { return m_time; }

    void Play(Callback onComplete = nullptr) { Play(1, 0, std::move(onComplete)); }
    // Plays `times` times in a row (0 or less: until stopped) after `delay` seconds; playing again
    // restarts without calling the previous callback.
    void Play(int times, double delay, Callback onComplete);
    // Stops at once; with `processCallback` the completion callback runs.
    void Stop(bool processCallback = false);

  private:
    void Finish();

    std::string m_name;
    double m_duration;
    double m_time = 0;
    bool m_playing = false;
    Callback m_onComplete;
    std::shared_ptr<Tweener> m_tween;
};

}  // namespace ui
