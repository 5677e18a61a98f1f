// Lua bindings of the battle classes. Each binding checks its arguments, calls the C++ API and pushes
// the results.
//
// Index: [SECTION] tweens · [SECTION] registration
#include "battle/lua_bindings.h"

#include "battle/tween_utils.h"
#include "lua/class_binder.h"
#include "lua/object_box.h"
#include "ui/lua_bindings.h"
#include "ui/ui_component.h"

namespace host {
namespace {

// ------------------------------------------------------------------------------------ [SECTION] tweens

using ui::TweenerRef;

TweenerRef Ref(TweenUtils::Tween tween) {
    return TweenerRef{std::move(tween)};
}

// What a script's target value names: the C++ object of a bound object (a UI object as the same
// address the host uses), else the Lua value's own identity (tables, functions); nothing for nil,
// numbers, strings and destroyed objects.
const void* TargetOf(const lua::Reference& target) {
    if (target.type() != LUA_TUSERDATA && target.type() != LUA_TTABLE && target.type() != LUA_TFUNCTION)
        return nullptr;
    lua_State* L = target.Acquire();
    if (!L) return nullptr;
    target.Push(L);
    const void* identity = lua_topointer(L, -1);
    if (const auto* box = lua::detail::ToBox(L, -1)) {
        if (box->engineObject)
            identity = box->handle ? dynamic_cast<const void*>(box->handle.Get()) : nullptr;
        else
            identity = box->ptr;
    }
    lua_pop(L, 1);
    return identity;
}

void BindTweenUtils(lua::State& state) {
    using engine::Vector2;
    using engine::Vector3;
    using lua::Function;
    lua::Class<TweenUtils>(state, "", "TweenUtils")
        .Static("TweenFloat",
                [](float start, float end, float duration, Function onUpdate, Function onComplete) {
                    return Ref(TweenUtils::TweenFloat(start, end, duration, std::move(onUpdate),
                                                      std::move(onComplete)));
                })
        .Static("TweenFloat",
                [](float start, float end, float duration, Function onUpdate) {
                    return Ref(TweenUtils::TweenFloat(start, end, duration, std::move(onUpdate), {}));
                })
        .Static("TweenVector2",
                [](Vector2 start, Vector2 end, float duration, Function onUpdate, Function onComplete) {
                    return Ref(TweenUtils::TweenVector2(start, end, duration, std::move(onUpdate),
                                                        std::move(onComplete)));
                })
        .Static("TweenVector2",
                [](Vector2 start, Vector2 end, float duration, Function onUpdate) {
                    return Ref(TweenUtils::TweenVector2(start, end, duration, std::move(onUpdate), {}));
                })
        .Static("TweenVector3",
                [](Vector3 start, Vector3 end, float duration, Function onUpdate, Function onComplete) {
                    return Ref(TweenUtils::TweenVector3(start, end, duration, std::move(onUpdate),
                                                        std::move(onComplete)));
                })
        .Static("TweenVector3",
                [](Vector3 start, Vector3 end, float duration, Function onUpdate) {
                    return Ref(TweenUtils::TweenVector3(start, end, duration, std::move(onUpdate), {}));
                })
        .Static("StopTween", [](Function onUpdate) { TweenUtils::StopTween(onUpdate); })
        .Static("KillTween",
                [](const TweenerRef& t, bool complete) { TweenUtils::KillTween(t.tween, complete); })
        .Static("TurnCard", [](ui::UIComponent* part, ui::UIObject* back,
                               ui::UIObject* front) { TweenUtils::TurnCard(part, back, front); })
        .Static("SetEase", [](const TweenerRef& t, ui::Ease ease) { TweenUtils::SetEase(t.tween, ease); })
        .Static("OnComplete",
                [](const TweenerRef& t, Function func) { TweenUtils::OnComplete(t.tween, std::move(func)); })
        .Static("OnComplete",
                [](const TweenerRef& t, Function func, lua::Value self) {
                    TweenUtils::OnComplete(t.tween, std::move(func), std::move(self));
                })
        .Static("SetDelay", [](const TweenerRef& t, float delay) { TweenUtils::SetDelay(t.tween, delay); })
        .Static("SetLoops", [](const TweenerRef& t, int loops) { TweenUtils::SetLoops(t.tween, loops); })
        .Static("SetLoops",
                [](const TweenerRef& t, int loops, bool yoyo) { TweenUtils::SetLoops(t.tween, loops, yoyo); })
        .Static("SetTarget",
                [](const TweenerRef& t, const lua::Reference& target) {
                    TweenUtils::SetTarget(t.tween, TargetOf(target));
                })
        .Static("SetKilledIsComplate", [](const TweenerRef& t, bool complete) {
            TweenUtils::SetKilledIsComplate(t.tween, complete);
        });
}

}  // namespace

void RegisterBattleTweenBindings(lua::State& state) {
    BindTweenUtils(state);
}

// ---------------------------------------------------------------------------- [SECTION] registration

void RegisterBattleBindings(lua::State& state) {
    RegisterBattleTweenBindings(state);
}

}  // namespace host
