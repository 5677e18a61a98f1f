/*
 * Runs tweens whose callbacks are Lua functions, and turns cards with a native one. Each script
 * tween shares one ScriptUpdate between its update and completion callbacks, while a registry of
 * weak pointers lets StopTween find it by function. Stopping merely releases that function; the
 * tween itself is killed at its next update, when UpdateCall finds the function invalid.
 * Completion releases the functions too, so the Lua references don't wait for the tween object to
 * go.
 */
#include "battle/tween_utils.h"

#include <algorithm>
#include <vector>

#include "engine/engine_log.h"
#include "lua/stack.h"
#include "ui/tweens.h"
#include "ui/ui_component.h"
#include "ui/ui_object.h"

namespace host {
namespace {

// The update function of one script tween, shared by the tween's callbacks and the registry that
// StopTween searches. It goes when the tween lets go of its callbacks.
struct ScriptUpdate {
    // Doubles as the stop mark: once released it is invalid, which UpdateCall, StopTween and
    // heldUpdateCount all test.
    lua::Function function;
};

// Weak entries keep the registry from prolonging the life of a callback's Lua reference.
std::vector<std::weak_ptr<ScriptUpdate>>& Registry() {
    static std::vector<std::weak_ptr<ScriptUpdate>> registry;
    return registry;
}

std::shared_ptr<ScriptUpdate> Register(lua::Function function) {
    auto update = std::make_shared<ScriptUpdate>(ScriptUpdate{std::move(function)});
    auto& registry = Registry();
    // Expired entries are dropped here, at each new registration, so the list does not grow with
    // every tween ever started.
    std::erase_if(registry, [](const auto& weak) { return weak.expired(); });
    registry.push_back(update);
    return update;
}

// The one report of a failed callback: a Lua error was logged already (with its traceback) by the call,
// so this line only says what became of the tween.
void KillAfterFailure(ui::Tweener& tween, const char* what, bool errorLogged) {
    const std::string line = std::string("TweenUtils: ") + what + "; the tween is killed";
    if (errorLogged)
        engine::EngineLog::Warning(line);
    else
        engine::EngineLog::Error(line);
    tween.Kill(false);
}

// Calls the update function with the tween's value as `read` gives it. A failure kills the tween.
template <class Read>
ui::Tweener::Callback UpdateCall(std::shared_ptr<ScriptUpdate> update, Read read) {
    return [update = std::move(update), read](ui::Tweener& tween) {
        // Reached when StopTween released the function between two updates; this is logged as an
        // error because no Lua call has reported anything.
        if (!update->function.valid()) {
            KillAfterFailure(tween, "the update function was released by StopTween", false);
            return;
        }
        if (!update->function.Call(read(tween.value())))
            KillAfterFailure(tween, "the update function failed", true);
    };
}

// Calls the script first and releases both functions afterwards, so the update function is still
// held while the completion function runs.
ui::Tweener::Callback CompleteCall(std::shared_ptr<ScriptUpdate> update, lua::Function onComplete) {
    return [update = std::move(update), onComplete = std::move(onComplete)](ui::Tweener&) mutable {
        if (onComplete.valid()) onComplete.Call();
        onComplete.Release();
        update->function.Release();
    };
}

template <class Read>
TweenUtils::Tween Start(TweenUtils::Tween tween, lua::Function onUpdate, lua::Function onComplete,
                        Read read) {
    // From here the two callbacks own the update jointly; the registry does not keep it alive.
    auto update = Register(std::move(onUpdate));
    tween->OnUpdate(UpdateCall(update, read)).OnComplete(CompleteCall(update, std::move(onComplete)));
    return tween;
}

// Casting to void yields the address of the most derived object, so one object has the same
// identity whether it is reached as UIComponent or UIObject. Null stays null.
const void* Identity(const ui::UIObject* object) {
    return dynamic_cast<const void*>(object);
}

}  // namespace

TweenUtils::Tween TweenUtils::TweenFloat(float start, float end, float duration, lua::Function OnUpdate,
                                         lua::Function OnCompleteCall) {
    auto tween = ui::Tweens::Instance().To(start, end, duration);
    // Set for floats here; the vector variants leave the tweener's own ease in place.
    tween->SetEase(ui::Ease::Linear);
    return Start(std::move(tween), std::move(OnUpdate), std::move(OnCompleteCall),
                 [](const ui::TweenValue& v) { return v.x; });
}

TweenUtils::Tween TweenUtils::TweenVector2(engine::Vector2 start, engine::Vector2 end, float duration,
                                           lua::Function OnUpdate, lua::Function OnCompleteCall) {
    return Start(ui::Tweens::Instance().To(start, end, duration), std::move(OnUpdate),
                 std::move(OnCompleteCall), [](const ui::TweenValue& v) { return v.vec2(); });
}

TweenUtils::Tween TweenUtils::TweenVector3(engine::Vector3 start, engine::Vector3 end, float duration,
                                           lua::Function OnUpdate, lua::Function OnCompleteCall) {
    return Start(ui::Tweens::Instance().To(start, end, duration), std::move(OnUpdate),
                 std::move(OnCompleteCall), [](const ui::TweenValue& v) { return v.vec3(); });
}

// Releases every match, so a function passed to several tweens stops them all. An invalid argument
// matches nothing.
void TweenUtils::StopTween(const lua::Function& OnUpdate) {
    if (!OnUpdate.valid()) return;
    for (const auto& weak : Registry())
        if (auto update = weak.lock(); update && update->function.valid() && update->function == OnUpdate)
            update->function.Release();
}

void TweenUtils::KillTween(const Tween& tweener, bool bComplete) {
    if (tweener) tweener->Kill(bComplete);
}

void TweenUtils::TurnCard(ui::UIComponent* part, ui::UIObject* _back, ui::UIObject* _front) {
    if (!part || !_back || !_front) return;
    const ui::Tweens& tweens = ui::Tweens::Instance();
    // The turn below is targeted at `part`, so a second call during a turn is ignored instead of
    // starting a competing one.
    if (tweens.IsTweening(Identity(part)) || tweens.IsTweening(Identity(_back)) ||
        tweens.IsTweening(Identity(_front)))
        return;
    // Fixed once at the start, because the visibility it is read from flips halfway through the
    // turn.
    const bool toOpen = !_front->visible();
    // Handles let the update skip its work if either face is destroyed during the turn.
    engine::Handle<ui::UIObject> back(_back), front(_front);
    ui::Tweens::Instance()
        .To(0.0f, 180.0f, kTurnCardSeconds)
        ->SetEase(ui::Ease::QuadOut)
        .SetTarget(Identity(part))
        .OnUpdate([toOpen, back, front](ui::Tweener& tween) {
            if (!back || !front) return;
            const float x = tween.value().x;
            // The faces stay 180 degrees apart. Opening at x = 120 puts the back at 120 and the
            // front at -60; at 180 the front ends at 0. Closing swaps the roles.
            back->SetRotationY(toOpen ? x : x - 180);
            front->SetRotationY(toOpen ? x - 180 : x);
            // At 90 both faces are edge-on, so swapping visibility just past it hides the change.
            if (x > 90) {
                front->SetVisible(toOpen);
                back->SetVisible(!toOpen);
            }
        });
}

void TweenUtils::SetEase(const Tween& tweener, ui::Ease ease) {
    if (tweener) tweener->SetEase(ease);
}

void TweenUtils::OnComplete(const Tween& tweener, lua::Function func) {
    if (!tweener) return;
    tweener->OnComplete([func = std::move(func)](ui::Tweener&) mutable {
        if (func.valid()) func.Call();
        func.Release();
    });
}

void TweenUtils::OnComplete(const Tween& tweener, lua::Function func, lua::Value self) {
    if (!tweener) return;
    tweener->OnComplete([func = std::move(func), self = std::move(self)](ui::Tweener&) mutable {
        // `self` goes to the script as the call's argument, then is overwritten so that this
        // callback no longer holds the Lua value.
        if (func.valid()) func.Call(self);
        func.Release();
        self = lua::Value();
    });
}

void TweenUtils::SetDelay(const Tween& tweener, float delay) {
    if (tweener) tweener->SetDelay(delay);
}

void TweenUtils::SetLoops(const Tween& tweener, int loops, bool yoyo) {
    if (tweener) tweener->SetRepeat(loops, yoyo);
}

void TweenUtils::SetTarget(const Tween& tweener, const void* target) {
    if (tweener) tweener->SetTarget(target);
}

void TweenUtils::SetKilledIsComplate(const Tween& tweener, bool sComplate) {
    if (tweener) tweener->SetKilledIsComplete(sComplate);
}

// Stopped tweens drop out of the count at once, even while their callbacks still exist.
size_t TweenUtils::heldUpdateCount() {
    return static_cast<size_t>(std::count_if(Registry().begin(), Registry().end(), [](const auto& weak) {
        auto update = weak.lock();
        return update && update->function.valid();
    }));
}

}  // namespace host
