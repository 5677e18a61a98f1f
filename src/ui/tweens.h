#pragma once
// The tween engine: starts value tweens and advances every running one once per frame (from UIStage),
// on game time unless a tween ignores the engine's time scale. A tween made during a frame is first
// advanced in the next frame. Main thread only.
//
//   Tweens::Instance().To(0.0f, 1.0f, 0.5)->SetEase(Ease::SineOut).OnUpdate([](Tweener& t) { ... });
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/tweener.h"

namespace ui {

class Tweens {
  public:
    static Tweens& Instance();

    // The engine keeps each tween until it completes or is killed; callers may keep the pointer longer.
    std::shared_ptr<Tweener> To(float start, float end, double duration);
    std::shared_ptr<Tweener> To(engine::Vector2 start, engine::Vector2 end, double duration);
    std::shared_ptr<Tweener> To(engine::Vector3 start, engine::Vector3 end, double duration);
    std::shared_ptr<Tweener> To(engine::Color start, engine::Color end, double duration);

    bool IsTweening(const void* target) const;
    // Kills every running tween of `target`.
    void Kill(const void* target, bool complete = false);
    // Kills every tween and forgets the last frame advanced (a new engine counts frames anew).
    void KillAll();
    size_t count() const;

    // Called once per frame; a second call in the same frame does nothing.
    void Advance(double gameSeconds, double realSeconds, int64_t frame);

  private:
    std::shared_ptr<Tweener> Start(TweenValue start, TweenValue end, double duration);
    void Compact();

    std::vector<std::shared_ptr<Tweener>> m_tweens;
    int64_t m_lastFrame = -1;
};

}  // namespace ui
