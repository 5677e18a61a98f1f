// Lua bindings of the battle classes. Each binding checks its arguments, calls the C++ API and pushes
// the results.
//
// Index: [SECTION] tweens · [SECTION] battle data · [SECTION] registration
#include "battle/lua_bindings.h"

#include <optional>
#include <string>
#include <tuple>

#include "battle/battle_data_asset.h"
#include "battle/tween_utils.h"
#include "engine/bundle_objects.h"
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

// ------------------------------------------------------------------------------- [SECTION] battle data

// The class table VODAdiv.BattleData: readers of battle data assets for the scripts.
struct BattleData {};

// Pushes a JSON value as Lua values: objects and arrays as tables (arrays from index 1), null as nil.
void PushJson(lua_State* L, const VODAdiv::BattleJson& j) {
    if (j.is_object()) {
        lua_createtable(L, 0, static_cast<int>(j.size()));
        for (const auto& [key, value] : j.items()) {
            PushJson(L, value);
            lua_setfield(L, -2, key.c_str());
        }
    } else if (j.is_array()) {
        lua_createtable(L, static_cast<int>(j.size()), 0);
        for (size_t i = 0; i < j.size(); ++i) {
            PushJson(L, j[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    } else if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        lua_pushlstring(L, text.data(), text.size());
    } else if (j.is_boolean()) {
        lua_pushboolean(L, j.get<bool>());
    } else if (j.is_number()) {
        lua_pushnumber(L, j.get<double>());
    } else {
        lua_pushnil(L);
    }
}

void BindBattleData(lua::State& state) {
    lua::State* owner = &state;
    // ReadSkillInfo(dataAsset): the skill timeline as a table of its fields (defaults filled in, each event
    // with its aniEventType), or nil and the error.
    lua::Class<BattleData>(state, "VODAdiv", "BattleData")
        .Static("ReadSkillInfo",
                [owner](const engine::DataAsset* asset)
                    -> std::tuple<std::optional<lua::Table>, std::optional<std::string>> {
                    if (!asset) return {std::nullopt, "no data asset"};
                    VODAdiv::SO_SkillInfo skill;
                    std::string error;
                    if (!VODAdiv::ReadBattleData(asset->data(), skill, error))
                        return {std::nullopt, asset->name() + ": " + error};
                    lua_State* L = owner->L();
                    PushJson(L, VODAdiv::SkillInfoToJson(skill));
                    lua::Table table(L, -1);
                    lua_pop(L, 1);
                    return {table, std::nullopt};
                });
}

}  // namespace

void RegisterBattleTweenBindings(lua::State& state) {
    BindTweenUtils(state);
}

void RegisterBattleDataBindings(lua::State& state) {
    BindBattleData(state);
}

// ---------------------------------------------------------------------------- [SECTION] registration

void RegisterBattleBindings(lua::State& state) {
    RegisterBattleTweenBindings(state);
    RegisterBattleDataBindings(state);
}

}  // namespace host
