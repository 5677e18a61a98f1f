// Lua bindings of the battle classes. Each binding checks its arguments, calls the C++ API and pushes
// the results.
//
// Index: [SECTION] tweens · [SECTION] battle data · [battle objects] BattlePrefabResInfo,
// BattleObjectManager · [scenes] BattlefieldEnter, VODAdiv.DungeonEnter, MainUIEnter · [camera]
// BattleCameraManager · [lines] UVChainLightning, BeizerLine · [nodes] the Node methods for these
// components · [SECTION] registration
//
// A BattlePrefabResInfo made by a script is shared with the manager once registered: the manager's merges
// show in the script's object. Lua callbacks handed to the manager are released after their one call, or
// unheard when the battle ends first.
#include "battle/lua_bindings.h"

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "battle/battle_camera_manager.h"
#include "battle/battle_data_asset.h"
#include "battle/battle_object_manager.h"
#include "battle/battle_prefab_res_info.h"
#include "battle/battlefield_enter.h"
#include "battle/beizer_line.h"
#include "battle/tween_utils.h"
#include "battle/uv_chain_lightning.h"
#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "engine/node.h"
#include "lua/class_binder.h"
#include "lua/object_box.h"
#include "lua/state.h"
#include "ui/lua_bindings.h"
#include "ui/ui_component.h"

namespace host {
namespace {

// ------------------------------------------------------------------------------------ [SECTION] tweens

using ui::TweenerRef;

// Gives the tween factories below the same script type that KillTween, SetEase and the other
// modifiers take, so a script can pass a factory's result straight on to them.
TweenerRef Ref(TweenUtils::Tween tween) {
    return TweenerRef{std::move(tween)};
}

// What a script's target value names: the C++ object of a bound object (a UI object as the same
// address the host uses), else the Lua value's own identity (tables, functions); nothing for nil,
// numbers, strings and destroyed objects.
const void* TargetOf(const lua::Reference& target) {
    // Filters by type before the Lua stack is touched. These three kinds have an address of their
    // own to serve as identity; two equal numbers or strings would not name one particular target.
    if (target.type() != LUA_TUSERDATA && target.type() != LUA_TTABLE && target.type() != LUA_TFUNCTION)
        return nullptr;
    // A reference that can no longer supply a Lua state yields no target.
    lua_State* L = target.Acquire();
    if (!L) return nullptr;
    target.Push(L);
    // The fallback identity: the address of the table, function or userdata block. It stands
    // unless the value turns out to be a box around a C++ object.
    const void* identity = lua_topointer(L, -1);
    if (const auto* box = lua::detail::ToBox(L, -1)) {
        // For engine objects the box holds a handle, so a destroyed object gives null instead of a
        // stale address. The dynamic_cast to void yields the start of the complete object, so the
        // same object reached through different base classes compares equal. Other boxes carry a
        // plain pointer, which is used as it is.
        if (box->engineObject)
            identity = box->handle ? dynamic_cast<const void*>(box->handle.Get()) : nullptr;
        else
            identity = box->ptr;
    }
    // Restores the stack to its height on entry. What is returned is just an address to compare;
    // it does not keep the target alive.
    lua_pop(L, 1);
    return identity;
}

// Registers the tween functions in the global table TweenUtils. A name that appears twice is an
// overload: the shorter form of each factory passes an empty onComplete, so the C++ side has one
// signature per value type. Callbacks are moved along, which hands over the Lua reference instead
// of holding a second one.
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
                    // The form with a third argument hands the script's self value on together
                    // with the function, so a method can serve as the completion callback.
                    TweenUtils::OnComplete(t.tween, std::move(func), std::move(self));
                })
        .Static("SetDelay", [](const TweenerRef& t, float delay) { TweenUtils::SetDelay(t.tween, delay); })
        .Static("SetLoops", [](const TweenerRef& t, int loops) { TweenUtils::SetLoops(t.tween, loops); })
        .Static("SetLoops",
                [](const TweenerRef& t, int loops, bool yoyo) { TweenUtils::SetLoops(t.tween, loops, yoyo); })
        .Static("SetTarget",
                [](const TweenerRef& t, const lua::Reference& target) {
                    // Takes an untyped reference because a target may be a bound object, a table
                    // or a function. TargetOf reduces it to an address, and nil, a number or a
                    // string becomes a null target.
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
    // Each call leaves exactly one value on the stack, whichever branch runs. The recursion relies
    // on this: the child lies at -1 and its table at -2 when the child is stored, and storing pops
    // the child.
    if (j.is_object()) {
        lua_createtable(L, 0, static_cast<int>(j.size()));
        for (const auto& [key, value] : j.items()) {
            PushJson(L, value);
            // A null member is stored as nil, which in Lua means the key is absent: {"a": null}
            // arrives as an empty table, and a script cannot tell it from a missing field.
            lua_setfield(L, -2, key.c_str());
        }
    } else if (j.is_array()) {
        lua_createtable(L, static_cast<int>(j.size()), 0);
        for (size_t i = 0; i < j.size(); ++i) {
            PushJson(L, j[i]);
            // Shifts the index by one, so [5, 7] becomes t[1] = 5 and t[2] = 7. A null element
            // keeps its position but leaves a hole, which makes the length operator unreliable for
            // such an array.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    } else if (j.is_string()) {
        // Borrows the string without copying it. Pushing it with its length keeps zero bytes
        // inside the text, which a C string would cut off.
        const auto& text = j.get_ref<const std::string&>();
        lua_pushlstring(L, text.data(), text.size());
    } else if (j.is_boolean()) {
        lua_pushboolean(L, j.get<bool>());
    } else if (j.is_number()) {
        // Integers go through double as well, so they are exact up to 2^53; 9007199254740993 would
        // arrive as 9007199254740992.
        lua_pushnumber(L, j.get<double>());
    } else {
        lua_pushnil(L);
    }
}

void BindBattleData(lua::State& state) {
    // The binding below captures this pointer, not a copy, so the lua::State object has to stay at
    // its address for as long as scripts can call ReadSkillInfo.
    lua::State* owner = &state;
    // ReadSkillInfo(dataAsset): the skill timeline as a table of its fields (defaults filled in, each event
    // with its aniEventType), or nil and the error.
    lua::Class<BattleData>(state, "VODAdiv", "BattleData")
        .Static("ReadSkillInfo",
                [owner](const engine::DataAsset* asset)
                    -> std::tuple<std::optional<lua::Table>, std::optional<std::string>> {
                    // Bad input is reported as a second return value rather than raised as a Lua
                    // error, so a script has to test the first result for nil.
                    if (!asset) return {std::nullopt, "no data asset"};
                    VODAdiv::SO_SkillInfo skill;
                    std::string error;
                    // The reader fills the record, or returns false and puts its reason in error.
                    // The asset's name is put in front so that a message tells which data set
                    // failed.
                    if (!VODAdiv::ReadBattleData(asset->data(), skill, error))
                        return {std::nullopt, asset->name() + ": " + error};
                    // The record is turned into JSON and then into Lua values, so the table a
                    // script gets is a separate copy: changing it does not alter the asset.
                    lua_State* L = owner->L();
                    PushJson(L, VODAdiv::SkillInfoToJson(skill));
                    // The Table has to be made before the pop, since it takes its value from the
                    // top of the stack. The pop then removes the extra value, leaving the stack
                    // balanced before the binder pushes the results.
                    lua::Table table(L, -1);
                    lua_pop(L, 1);
                    return {table, std::nullopt};
                });
}

}  // namespace

// Registers the tween functions alone, for a state that does not need the battle objects. It does
// not depend on the data bindings having been registered.
void RegisterBattleTweenBindings(lua::State& state) {
    BindTweenUtils(state);
}

void RegisterBattleDataBindings(lua::State& state) {
    BindBattleData(state);
}

// ==================================================================== battle objects, scenes, camera, lines
namespace {

using engine::Node;
using engine::Vector3;

// [battle objects] ----------------------------------------------------------------------------------

template <class V, V BattlePrefabResFields::*kField>
void BindRecordField(lua::Class<BattlePrefabResInfo>& cls, const char* field, const char* property) {
    // The field is a template argument, so the accessors capture nothing and one pair serves both
    // names. The getter returns a copy: a script changes the record by assigning the property, not
    // by altering the value it read.
    auto get = [](BattlePrefabResInfo& info) { return info.fields().*kField; };
    auto set = [](BattlePrefabResInfo& info, V value) { info.fields().*kField = std::move(value); };
    cls.Property(field, get, set);
    // The second name is an alias for the same field, so writing Count changes what _count reads.
    // A null property name registers the underscore form alone.
    if (property) cls.Property(property, get, set);
}

void BindRecord(lua::State& state) {
    lua::Class<BattlePrefabResInfo> cls(state, "", "BattlePrefabResInfo");
    // Scripts create an empty record and fill in its properties afterwards, before passing it to
    // AddBattlePreloadData.
    cls.Constructor<>();
    BindRecordField<std::string, &BattlePrefabResFields::_modeName>(cls, "_modeName", "ModeName");
    BindRecordField<std::string, &BattlePrefabResFields::_modePath>(cls, "_modePath", "ModePath");
    BindRecordField<int32_t, &BattlePrefabResFields::_count>(cls, "_count", "Count");
    BindRecordField<int32_t, &BattlePrefabResFields::_maxCount>(cls, "_maxCount", "MaxCount");
    BindRecordField<int32_t, &BattlePrefabResFields::_countFlag>(cls, "_countFlag", nullptr);
}

// A Lua function receiving the instance; called once, then released.
BattleObjectManager::ObjectDelivery Delivery(lua::Function function) {
    // Turns an absent callback into an empty delivery. Wrapped in the lambda it would look like a
    // real one, and the receiver could no longer detect that there is nothing to call.
    if (!function) return nullptr;
    return [function = std::move(function)](Node* go) mutable {
        // Moving the function into a local frees the Lua reference when this call ends, even if
        // the manager keeps the delivery object longer. The lambda has to be mutable for the move,
        // and it is good for a single call, since the captured function is given away by it.
        lua::Function once = std::move(function);
        once.Call(go);
    };
}

void BindBattleObjectManager(lua::State& state) {
    using M = BattleObjectManager;
    lua::Class<M>(state, "", "BattleObjectManager")
        .Base<engine::Component>()
        .Method("AddBattlePreloadData",
                [](M& self, BattlePrefabResInfo* info) {
                    // Passing nil is ignored, because the C++ method takes a reference and needs a
                    // real record.
                    if (info) self.AddBattlePreloadData(*info);
                })
        .Method("GetBattlePoolObject",
                [](M& self, lua::Function callFunc, const std::string& poolName, const std::string& path,
                   int32_t initSize, float checkTime) {
                    // The callback is wrapped before it reaches the manager, so it follows the
                    // one-call rule of Delivery. One still waiting for its pool is dropped when
                    // BattlefieldEnter::OnDestroy calls DropPendingDeliveries.
                    self.GetBattlePoolObject(Delivery(std::move(callFunc)), poolName, path, initSize,
                                             checkTime);
                })
        .Method("CreateBattlePool", &M::CreateBattlePool)
        .Method("CreateAllBattlePool", &M::CreateAllBattlePool)
        .Method("BattlePoolIsCompleted", &M::BattlePoolIsCompleted)
        .Property("_loadingCount", &M::loadingCount)
        .Method("ReturnBattleObjectToPool", &M::ReturnBattleObjectToPool)
        .Method("DestroyBattleObjectToPool", &M::DestroyBattleObjectToPool)
        .Method("ReturnBattlePoolActiveGO", &M::ReturnBattlePoolActiveGO)
        .Method("DestroyAllBattleObjectToPool", &M::DestroyAllBattleObjectToPool)
        .Method("SetSkeletonSkin", &M::SetSkeletonSkin)
        .Method("ClearAllChild", &M::ClearAllChild)
        .Method("CheckSkillLuaExists", &M::CheckSkillLuaExists)
        // The record of a pool (shared with the manager), or nil.
        .Method("GetBattlePreloadData",
                [](M& self, const std::string& poolName) -> std::optional<BattlePrefabResInfo> {
                    // The result is returned by value instead of as the manager's pointer, so the
                    // script's object does not depend on where the manager stores its records. An
                    // unknown pool name gives nil.
                    const BattlePrefabResInfo* record = self.FindRecord(poolName);
                    return record ? std::optional<BattlePrefabResInfo>(*record) : std::nullopt;
                });
}

// [scenes] ------------------------------------------------------------------------------------------

void BindSceneEntries(lua::State& state) {
    // A script that wants another poolWaitTimeLimit has to set it by the time InitBattleHero
    // returns, because LoadingSequence reads it for the deadline right after that call. The
    // manager is exposed through its getter alone, so scripts can read it but not replace it.
    lua::Class<BattlefieldEnter>(state, "", "BattlefieldEnter")
        .Base<engine::Component>()
        .Field("poolWaitTimeLimit", &BattlefieldEnter::poolWaitTimeLimit)
        .Property("m_BattleObjectManager", &BattlefieldEnter::battleObjectManager)
        .Method("onLoadingStep", &BattlefieldEnter::onLoadingStep)
        .Method("onSceneInitFinish", &BattlefieldEnter::onSceneInitFinish)
        .Method("onSceneReLoading", &BattlefieldEnter::onSceneReLoading)
        .Method("SetLoadingProgress", &BattlefieldEnter::SetLoadingProgress);
    // onLoadingStep takes no arguments here, unlike the battle's method of that name. Start
    // already runs it, so a call from a script creates the dungeon a second time.
    lua::Class<VODAdiv::DungeonEnter>(state, "VODAdiv", "DungeonEnter")
        .Base<engine::Component>()
        .Method("onLoadingStep", &VODAdiv::DungeonEnter::onLoadingStep)
        .Method("onSceneInitFinish", &VODAdiv::DungeonEnter::onSceneInitFinish)
        .Method("onSceneReLoading", &VODAdiv::DungeonEnter::onSceneReLoading);
    // Adds no members of its own, but registering the class gives scripts a named type with what
    // it inherits from Component.
    lua::Class<MainUIEnter>(state, "", "MainUIEnter").Base<engine::Component>();
}

// [camera] ------------------------------------------------------------------------------------------

void BindCamera(lua::State& state) {
    using C = BattleCameraManager;
    // The two cameras are held in handles, so their getters unwrap them to plain pointers and the
    // setters wrap the script's camera again. shakeCor is converted to double, the number type Lua
    // works with, and is read-only like isShaking.
    lua::Class<C>(state, "", "BattleCameraManager")
        .Base<engine::Component>()
        .Field("ShakeTime", &C::ShakeTime)
        .Field("ShakeAmount", &C::ShakeAmount)
        .Field("ShakeSpeed", &C::ShakeSpeed)
        .Property(
            "_HighestCamera", [](C& self) { return self._HighestCamera.Get(); },
            [](C& self, engine::Camera* cam) { self._HighestCamera = cam; })
        .Property(
            "camera", [](C& self) { return self.camera.Get(); },
            [](C& self, engine::Camera* cam) { self.camera = cam; })
        .Property("shakeCor", [](C& self) { return static_cast<double>(self.shakeCor()); })
        .Property("isShaking", &C::isShaking)
        .Method("SetCamaraFov", &C::SetCamaraFov)
        .Method("CameraShake", &C::CameraShake)
        .Method("Reset", &C::Reset);
}

// [lines] -------------------------------------------------------------------------------------------

template <class T>
auto NodeProperty(engine::Handle<Node> T::*member) {
    // Builds a getter and setter pair for a node that a component holds through a handle, so
    // target and start need no accessors written by hand. The member pointer is captured by value,
    // which lets the pair outlive this call.
    return std::pair{[member](T& self) { return (self.*member).Get(); },
                     [member](T& self, Node* node) { self.*member = node; }};
}

void BindLines(lua::State& state) {
    using L = UVChainLightning;
    // The pair is unpacked into two names because Property takes the getter and the setter as
    // separate arguments.
    auto [targetGet, targetSet] = NodeProperty<L>(&L::target);
    auto [startGet, startSet] = NodeProperty<L>(&L::start);
    // Scripts can replace the line renderer and move the end points, but of the computed curve
    // they see just the number of points, not the list.
    lua::Class<L>(state, "", "UVChainLightning")
        .Base<engine::Component>()
        .Property("target", targetGet, targetSet)
        .Property("start", startGet, startSet)
        .Field("mStartPos", &L::mStartPos)
        .Field("mEndPos", &L::mEndPos)
        .Field("yOffset_Start", &L::yOffset_Start)
        .Field("yOffset_End", &L::yOffset_End)
        .Field("mOffsetStartPos", &L::mOffsetStartPos)
        .Field("mOffsetEndPos", &L::mOffsetEndPos)
        .Field("midPos", &L::midPos)
        .Property(
            "_lineRender", [](L& self) { return self._lineRender.Get(); },
            [](L& self, engine::LineRenderer* line) { self._lineRender = line; })
        .Property("pointCount", [](L& self) { return static_cast<int>(self._linePosList.size()); });

    using B = BeizerLine;
    // The settings take effect at the next Step: a _detail of 500 reads back as 500 until then and
    // as 100 afterwards. meshOffsetVec and the two rest times are running state that Scroll also
    // writes, so assigning them moves the scroll on from that value. Setting _lineRender to nil
    // makes the component fetch its own node's renderer again.
    lua::Class<B>(state, "", "BeizerLine")
        .Base<engine::Component>()
        .Field("_detail", &B::_detail)
        .Field("_StartPos", &B::_StartPos)
        .Field("_EndPos", &B::_EndPos)
        .Field("_hight", &B::_hight)
        .Field("offsetXSpeed", &B::offsetXSpeed)
        .Field("offsetYSpeed", &B::offsetYSpeed)
        .Field("loopDelay", &B::loopDelay)
        .Field("meshOffsetVec", &B::meshOffsetVec)
        .Field("curMaxOffsetXTime", &B::curMaxOffsetXTime)
        .Field("curMaxOffsetYTime", &B::curMaxOffsetYTime)
        .Property(
            "_lineRender", [](B& self) { return self._lineRender.Get(); },
            [](B& self, engine::LineRenderer* line) { self._lineRender = line; })
        .Property("pointCount", [](B& self) { return static_cast<int>(self._linePosList.size()); });
}

// [nodes] -------------------------------------------------------------------------------------------

template <class T>
T* GetOrAdd(Node& n) {
    // Looks before adding, so calling an Add method twice on one node returns the same component
    // instead of stacking a second line on it.
    T* c = n.GetComponent<T>();
    return c ? c : n.AddComponent<T>();
}

// Adds shortcuts for these components to the script's Node type. The Get methods give nil when the
// component is absent and leave the node unchanged; the Add methods create it if needed. The
// camera manager has a Get method but no Add, so a script cannot create one through these
// shortcuts.
void BindNodeMethods(lua::State& state) {
    lua::Class<Node>(state, "", "Node")
        .Method("GetBattleCameraManager", [](Node& n) { return n.GetComponent<BattleCameraManager>(); })
        .Method("GetUVChainLightning", [](Node& n) { return n.GetComponent<UVChainLightning>(); })
        .Method("AddUVChainLightning", &GetOrAdd<UVChainLightning>)
        .Method("GetBeizerLine", [](Node& n) { return n.GetComponent<BeizerLine>(); })
        .Method("AddBeizerLine", &GetOrAdd<BeizerLine>);
}

}  // namespace

// Registers the classes in the order of the index at the top, with the record type ahead of the
// manager whose methods take and return it.
void RegisterBattleObjects(lua::State& state) {
    BindRecord(state);
    BindBattleObjectManager(state);
    BindSceneEntries(state);
    BindCamera(state);
    BindLines(state);
    BindNodeMethods(state);
}

// ---------------------------------------------------------------------------- [SECTION] registration

void RegisterBattleBindings(lua::State& state) {
    // Runs the three groups on one state, so a caller of this function does not need to call them
    // separately.
    RegisterBattleTweenBindings(state);
    RegisterBattleDataBindings(state);
    RegisterBattleObjects(state);
}

}  // namespace host
