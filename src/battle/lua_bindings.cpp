// Lua bindings of the battle presentation.
//
// Index: [entry] RegisterBattleBindings · [battle objects] BattlePrefabResInfo, BattleObjectManager ·
// [scenes] BattlefieldEnter, VODAdiv.DungeonEnter, MainUIEnter · [camera] BattleCameraManager ·
// [lines] UVChainLightning, BeizerLine · [nodes] the Node methods for these components
//
// A BattlePrefabResInfo made by a script is shared with the manager once registered: the manager's merges
// show in the script's object. Lua callbacks handed to the manager are released after their one call, or
// unheard when the battle ends first.
#include "battle/lua_bindings.h"

#include <string>
#include <utility>

#include "battle/battle_camera_manager.h"
#include "battle/battle_object_manager.h"
#include "battle/battle_prefab_res_info.h"
#include "battle/battlefield_enter.h"
#include "battle/beizer_line.h"
#include "battle/uv_chain_lightning.h"
#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "engine/node.h"
#include "lua/class_binder.h"
#include "lua/state.h"

namespace host {

// [entry] -------------------------------------------------------------------------------------------

void RegisterBattleBindings(lua::State& state) {
    RegisterBattleObjects(state);
}

// ==================================================================== battle objects, scenes, camera, lines
namespace {

using engine::Node;
using engine::Vector3;

// [battle objects] ----------------------------------------------------------------------------------

template <class V, V BattlePrefabResFields::*kField>
void BindRecordField(lua::Class<BattlePrefabResInfo>& cls, const char* field, const char* property) {
    auto get = [](BattlePrefabResInfo& info) { return info.fields().*kField; };
    auto set = [](BattlePrefabResInfo& info, V value) { info.fields().*kField = std::move(value); };
    cls.Property(field, get, set);
    if (property) cls.Property(property, get, set);
}

void BindRecord(lua::State& state) {
    lua::Class<BattlePrefabResInfo> cls(state, "", "BattlePrefabResInfo");
    cls.Constructor<>();
    BindRecordField<std::string, &BattlePrefabResFields::_modeName>(cls, "_modeName", "ModeName");
    BindRecordField<std::string, &BattlePrefabResFields::_modePath>(cls, "_modePath", "ModePath");
    BindRecordField<int32_t, &BattlePrefabResFields::_count>(cls, "_count", "Count");
    BindRecordField<int32_t, &BattlePrefabResFields::_maxCount>(cls, "_maxCount", "MaxCount");
    BindRecordField<int32_t, &BattlePrefabResFields::_countFlag>(cls, "_countFlag", nullptr);
}

// A Lua function receiving the instance; called once, then released.
BattleObjectManager::ObjectDelivery Delivery(lua::Function function) {
    if (!function) return nullptr;
    return [function = std::move(function)](Node* go) mutable {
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
                    if (info) self.AddBattlePreloadData(*info);
                })
        .Method("GetBattlePoolObject",
                [](M& self, lua::Function callFunc, const std::string& poolName, const std::string& path,
                   int32_t initSize, float checkTime) {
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
                    const BattlePrefabResInfo* record = self.FindRecord(poolName);
                    return record ? std::optional<BattlePrefabResInfo>(*record) : std::nullopt;
                });
}

// [scenes] ------------------------------------------------------------------------------------------

void BindSceneEntries(lua::State& state) {
    lua::Class<BattlefieldEnter>(state, "", "BattlefieldEnter")
        .Base<engine::Component>()
        .Field("poolWaitTimeLimit", &BattlefieldEnter::poolWaitTimeLimit)
        .Property("m_BattleObjectManager", &BattlefieldEnter::battleObjectManager)
        .Method("onLoadingStep", &BattlefieldEnter::onLoadingStep)
        .Method("onSceneInitFinish", &BattlefieldEnter::onSceneInitFinish)
        .Method("onSceneReLoading", &BattlefieldEnter::onSceneReLoading)
        .Method("SetLoadingProgress", &BattlefieldEnter::SetLoadingProgress);
    lua::Class<VODAdiv::DungeonEnter>(state, "VODAdiv", "DungeonEnter")
        .Base<engine::Component>()
        .Method("onLoadingStep", &VODAdiv::DungeonEnter::onLoadingStep)
        .Method("onSceneInitFinish", &VODAdiv::DungeonEnter::onSceneInitFinish)
        .Method("onSceneReLoading", &VODAdiv::DungeonEnter::onSceneReLoading);
    lua::Class<MainUIEnter>(state, "", "MainUIEnter").Base<engine::Component>();
}

// [camera] ------------------------------------------------------------------------------------------

void BindCamera(lua::State& state) {
    using C = BattleCameraManager;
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
    return std::pair{[member](T& self) { return (self.*member).Get(); },
                     [member](T& self, Node* node) { self.*member = node; }};
}

void BindLines(lua::State& state) {
    using L = UVChainLightning;
    auto [targetGet, targetSet] = NodeProperty<L>(&L::target);
    auto [startGet, startSet] = NodeProperty<L>(&L::start);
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
    T* c = n.GetComponent<T>();
    return c ? c : n.AddComponent<T>();
}

void BindNodeMethods(lua::State& state) {
    lua::Class<Node>(state, "", "Node")
        .Method("GetBattleCameraManager", [](Node& n) { return n.GetComponent<BattleCameraManager>(); })
        .Method("GetUVChainLightning", [](Node& n) { return n.GetComponent<UVChainLightning>(); })
        .Method("AddUVChainLightning", &GetOrAdd<UVChainLightning>)
        .Method("GetBeizerLine", [](Node& n) { return n.GetComponent<BeizerLine>(); })
        .Method("AddBeizerLine", &GetOrAdd<BeizerLine>);
}

}  // namespace

void RegisterBattleObjects(lua::State& state) {
    BindRecord(state);
    BindBattleObjectManager(state);
    BindSceneEntries(state);
    BindCamera(state);
    BindLines(state);
    BindNodeMethods(state);
}

}  // namespace host
