#pragma once
// The timer service: callbacks that run after an interval, once, a number of times or without end,
// advanced once per frame by UIStage on real (unscaled) time, so a paused or slowed game does not stop
// time-outs and periodic checks.
//
// A timer is identified by its key: the address of something its owner keeps (the owner itself, or one
// of its members when it has several timers). Adding a key that exists replaces that timer. Timers fire in
// the order they were added, at most once per frame (a backlog from a long frame is dropped). A timer
// added during a frame is first advanced in the next frame. Adding and removing timers from inside a
// callback is safe. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Timers {
  public:
    using Callback = std::function<void()>;

    static Timers& Instance();

    // Runs `callback` every `interval` seconds (0: at the next frame), `repeat` times (0: without end).
    void Add(double interval, int repeat, const void* key, Callback callback);
    // Runs `callback` once at the next frame.
    void CallLater(const void* key, Callback callback) { Add(0, 1, key, std::move(callback)); }
    bool Exists(const void* key) const;
    void Remove(const void* key);
    // Removes every timer and forgets the last frame advanced (a new engine counts frames anew).
    void Clear();
    size_t count() const { return m_timers.size(); }

    // Called once per frame; a second call in the same frame does nothing.
    void Advance(double seconds, int64_t frame);

  private:
    struct Timer {
        const void* key;
        double interval;
        int repeat;  // runs left; 0 without end
        double elapsed = 0;
        int64_t addedFrame;
        bool removed = false;
        Callback callback;
    };

    std::vector<std::shared_ptr<Timer>> m_timers;
    int64_t m_lastFrame = -1;
};

}  // namespace ui
