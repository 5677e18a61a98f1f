#pragma once
// TweenUtils: value tweens for the scripts on the UI toolkit's tween engine, with Lua functions as
// update and completion callbacks, setters on running tweens and a card flip for UI objects.
//
// A Lua callback that fails (it raises an error, or its function was released by StopTween) is logged
// once and its tween is killed, so the failure does not repeat every frame. A tween that completes or
// is killed lets go of every Lua reference it holds. Static; main thread only. Library
// gamehost_battle_lua, since it holds Lua functions.
#include <memory>

#include "engine/math.h"
#include "lua/reference.h"
#include "ui/ease.h"
#include "ui/tweener.h"

namespace ui {
class UIComponent;
class UIObject;
}  // namespace ui

namespace host {

class TweenUtils {
  public:
    using Tween = std::shared_ptr<ui::Tweener>;

    static constexpr double kTurnCardSeconds = 0.5;

    // Tweens from `start` to `end` over `duration` seconds: linear for a float, the toolkit's default
    // ease for vectors. OnUpdate gets the current value (a number, a Vector2, a Vector3); on completion
    // OnCompleteCall (when a live function) is called with no arguments.
    static Tween TweenFloat(float start, float end, float duration, lua::Function OnUpdate,
                            lua::Function OnCompleteCall);
    static Tween TweenVector2(engine::Vector2 start, engine::Vector2 end, float duration,
                              lua::Function OnUpdate, lua::Function OnCompleteCall);
    static Tween TweenVector3(engine::Vector3 start, engine::Vector3 end, float duration,
                              lua::Function OnUpdate, lua::Function OnCompleteCall);

    // Releases the tweens' hold on this update function; each such tween is killed at its next update.
    static void StopTween(const lua::Function& OnUpdate);
    // The toolkit's kill; with `bComplete` the tween first jumps to its end and completes.
    static void KillTween(const Tween& tweener, bool bComplete);

    // Flips a card: turns `_back` and `_front` about the vertical axis over 0.5 s (quadratic ease-out),
    // swapping which one shows at 90 degrees. Opens the card when its front is hidden, else closes it.
    // Ignored while any of the three is being tweened, or when one is missing.
    static void TurnCard(ui::UIComponent* part, ui::UIObject* _back, ui::UIObject* _front);

    static void SetEase(const Tween& tweener, ui::Ease ease);
    // Replaces the completion callback: func() (or func(self)) on completion; an error is logged.
    static void OnComplete(const Tween& tweener, lua::Function func);
    static void OnComplete(const Tween& tweener, lua::Function func, lua::Value self);
    static void SetDelay(const Tween& tweener, float delay);
    // The number of repeats after the first play (-1: without end), without or with yoyo.
    static void SetLoops(const Tween& tweener, int loops, bool yoyo = false);
    // Any object, for the toolkit's look-ups by target (null: none).
    static void SetTarget(const Tween& tweener, const void* target);
    static void SetKilledIsComplate(const Tween& tweener, bool sComplate);

    // Tweens started here whose update function is still held (for tests and diagnostics).
    static size_t heldUpdateCount();
};

}  // namespace host
