// Lua bindings of the resource front-end and the UI package manager. The loads that return scene objects and
// engine objects call the C++ API (engine objects travel as handles and read nil once destroyed). The ones
// that return assets and instantiations forward to small Lua functions over Strata.Asset and
// Strata.InstantiateObject, whose bindings keep a share of each object for as long as Lua holds it.
#include "resources/lua_bindings.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset.h"
#include "assets/instantiate_object.h"
#include "engine/engine_log.h"
#include "engine/node.h"
#include "lua/class_binder.h"
#include "lua/state.h"
#include "resources/fgui_texture_manager.h"
#include "resources/game_object_pool.h"
#include "resources/object_pool_manager.h"
#include "resources/pool_info.h"
#include "resources/prefab_loader.h"
#include "resources/resource_mgr_ex.h"
#include "resources/ui_package_manager.h"
#include "ui/lua_bindings.h"

namespace ResManager {
namespace {

// Strata is looked up at call time, so the order in which the subsystems bind does not matter.
constexpr const char* kAssetFunctionsGlobal = "__ResManagerAssetFunctions";
// The chunk hands its three functions over through a single global table, whose name must stay the
// same as kAssetFunctionsGlobal because LoadAssetFunctions looks it up by that constant.
// InstantiateAsync wraps callFunc so that the script receives done.result and not the operation
// itself. A callFunc that is not a function is ignored, and the operation is returned either way.
constexpr const char* kAssetFunctions = R"lua(
__ResManagerAssetFunctions = {
    LoadAsset = function(path, assetType)
        return Strata.Asset.Load(path, assetType)
    end,
    LoadAssetAsync = function(path, assetType, completeAction)
        return Strata.Asset.LoadAsync(path, assetType, completeAction)
    end,
    InstantiateAsync = function(resPath, callFunc)
        local operation = Strata.InstantiateObject.InstantiateAsync(resPath)
        if type(callFunc) == "function" then
            operation.completed = function(done) callFunc(done.result) end
        end
        return operation
    end,
}
)lua";

// The first result of a call, nil when it failed (the binding layer logged the Lua error).
template <class... Args>
lua::Value FirstResult(const lua::Function& function, Args&&... args) {
    // Call distinguishes a failed call (no vector) from one that returned nothing (an empty
    // vector). Both end as nil here, so callers cannot tell them apart. Further results are
    // dropped.
    std::optional<std::vector<lua::Value>> results = function.Call(std::forward<Args>(args)...);
    if (!results || results->empty()) return lua::Value();
    // The vector is local to this call, so its first value can be moved out instead of copied.
    return std::move(results->front());
}

// The Lua functions behind the asset methods of ResourceMgrEx. A default-constructed member is an
// empty function that tests false, which is how LoadAssetFunctions detects one that is missing.
struct AssetFunctions {
    lua::Function loadAsset, loadAssetAsync, instantiateAsync;
};

// Runs the chunk, picks its functions out of the temporary global and removes that global again.
// If the chunk does not run, all three members come back empty. Registration continues in that
// case, so the ResourceMgrEx methods are still bound, but over empty functions.
AssetFunctions LoadAssetFunctions(lua::State& state) {
    if (!state.DoString(kAssetFunctions, "ResManager.ResourceMgrEx")) return {};
    // The table must be fetched before the global is set to nil on the next line, since a lookup
    // by name would find nothing afterwards. The functions are then read through this local table,
    // so scripts are left with no global entry they could change or call.
    const lua::Table table = state.GetTable(kAssetFunctionsGlobal);
    state.SetGlobal(kAssetFunctionsGlobal, lua::Value());
    // A missing entry becomes an empty function instead of an access to an empty optional, and the
    // check below then reports it. The initializers follow the declaration order of
    // AssetFunctions: loadAsset, loadAssetAsync, instantiateAsync.
    AssetFunctions functions{table.Get<lua::Function>("LoadAsset").value_or(lua::Function()),
                             table.Get<lua::Function>("LoadAssetAsync").value_or(lua::Function()),
                             table.Get<lua::Function>("InstantiateAsync").value_or(lua::Function())};
    if (!functions.loadAsset || !functions.loadAssetAsync || !functions.instantiateAsync)
        engine::EngineLog::Error("ResManager.ResourceMgrEx: the asset functions did not load");
    // Returned even when the check above logged an error, so any function that was found stays
    // usable.
    return functions;
}

// ExUIPackage: a global table of class-wide operations.
void BindUiPackageManager(lua::State& state) {
    using host::ExUIPackage;
    // UnloadPackage is registered twice with different parameter lists: the form with only a
    // package name supplies false as the second argument, and the other exposes the C++ signature
    // as it is. A change to that signature has to be carried into the short form by hand.
    lua::Class<ExUIPackage>(state, "", "ExUIPackage")
        .Static("LazyInitData", &ExUIPackage::LazyInitData)
        .Static("InitUiToolkit", &ExUIPackage::InitUiToolkit)
        .Static("ReloadFguiFont", &ExUIPackage::ReloadFguiFont)
        .Static("LoadPackage", &ExUIPackage::LoadPackage)
        .Static("UnloadPackage",
                [](const std::string& pkgName) { ExUIPackage::UnloadPackage(pkgName, false); })
        .Static("UnloadPackage", &ExUIPackage::UnloadPackage)
        .Static("StopCheckUnused", &ExUIPackage::StopCheckUnused)
        .Static("ClearAllData", &ExUIPackage::ClearAllData)
        .Static("ClearIds", &ExUIPackage::ClearIds)
        .Static("ClearDatas", &ExUIPackage::ClearDatas)
        .Static("Clearloaders", &ExUIPackage::Clearloaders)
        .Static("CreateExtensionUrl", &ExUIPackage::CreateExtensionUrl)
        .Static("LogLoadedPackage", &ExUIPackage::LogLoadedPackage);
}

// ------------------------------------------------------------------------------------ pools

using host::GameObjectPool;
using host::ObjectPoolManager;

// A Lua function receiving the pool (nothing for nil).
GameObjectPool::FinishAction PoolCallback(lua::Function function) {
    // A nil Lua function becomes an empty std::function, so the C++ side can test for "no
    // callback" in the usual way instead of receiving a wrapper around nothing.
    if (!function) return nullptr;
    // The callback receives a reference, but Lua is given the pool's address, so the script works
    // on the pool itself and not on a copy. The Lua function is moved into the closure and lives
    // as long as the closure does.
    return [function = std::move(function)](GameObjectPool& pool) { function.Call(&pool); };
}

// The counterpart of PoolCallback for callbacks that receive a scene object, with the same
// treatment of nil.
ObjectPoolManager::ObjectAction ObjectCallback(lua::Function function) {
    if (!function) return nullptr;
    return [function = std::move(function)](engine::Node* go) { function.Call(go); };
}

// The entries of a preload table: each value a table with the fields of one pool; missing fields read
// as empty, 0 or false, and values that are not tables are skipped.
std::vector<host::PoolPreloadEntry> PreloadEntries(const lua::Table& table) {
    std::vector<host::PoolPreloadEntry> entries;
    // The keys are not used, so an array of entries and a table keyed by pool name are both
    // accepted. The name of a pool comes only from its poolName field.
    for (const auto& [key, value] : table.Pairs()) {
        const lua::Table fields = value.table();
        if (!fields) continue;
        // For example, {poolName = "a", poolPath = "p", initSize = 3} gives checkTime 0,
        // isRestoreLayer false, initSize 3 and maxSize 0. In GameObjectPool only a maximum above 0
        // limits the size. An entry without a name or path is still added, with empty strings, so
        // this function does not validate it.
        host::PoolPreloadEntry entry;
        entry.poolName = fields.Get<std::string>("poolName").value_or("");
        entry.poolPath = fields.Get<std::string>("poolPath").value_or("");
        // Read as double, the usual Lua number type, and then narrowed to the float that the entry
        // stores.
        entry.checkTime = static_cast<float>(fields.Get<double>("checkTime").value_or(0));
        entry.isRestoreLayer = fields.Get<bool>("isRestoreLayer").value_or(false);
        entry.initSize = fields.Get<int32_t>("initSize").value_or(0);
        entry.maxSize = fields.Get<int32_t>("maxSize").value_or(0);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BindGameObjectPool(lua::State& state) {
    // No constructor is bound, so scripts obtain pools from the manager or from a callback and
    // cannot make one themselves. The hooks meant for the owner (SetPoolCallback,
    // SetLoadFailedAction and the two timed check steps) are left out as well, which keeps the
    // state reports wired to the owner.
    lua::Class<GameObjectPool>(state, "", "GameObjectPool")
        .Property("poolName", &GameObjectPool::name)
        .Property("loadError", &GameObjectPool::loadError)
        .Method("PoolIsReady", &GameObjectPool::PoolIsReady)
        .Method("AddAssetCompletedAction",
                [](GameObjectPool& self, std::function<void()> action) {
                    // The test for an empty action comes first, so nil is not queued and reads as
                    // false. A script gets the same false when no load is running, and then has to
                    // look at PoolIsReady and loadError to learn how the load ended.
                    return action && self.AddAssetCompletedAction(std::move(action));
                })
        .Method("SetPoolLimit", &GameObjectPool::SetPoolLimit)
        .Method("GetPoolAvailableSize", &GameObjectPool::GetPoolAvailableSize)
        .Method("GetPoolAciveSize", &GameObjectPool::GetPoolAciveSize)
        .Method("GetPoolCurAllSize", &GameObjectPool::GetPoolCurAllSize)
        .Method("GetPoolInitSize", &GameObjectPool::GetPoolInitSize)
        .Method("GetPoolMaxSize", &GameObjectPool::GetPoolMaxSize)
        .Method("NextAvailableObject", &GameObjectPool::NextAvailableObject)
        .Method("ReturnObjectToPool", &GameObjectPool::ReturnObjectToPool)
        .Method("ReturnAllActiveGO", &GameObjectPool::ReturnAllActiveGO)
        // Appends the idle objects to the Lua list `nObjectList`, top of the stack first.
        .Method("GetOPoolObject",
                [](GameObjectPool& self, lua::Table nObjectList, const std::string& nPoolName) {
                    // The pool fills a C++ vector, which is then copied into the Lua table. When
                    // the script passes nil, the pool gets a null pointer and this vector stays
                    // empty, so the loop below does not touch the missing table.
                    std::vector<engine::Node*> idle;
                    self.GetOPoolObject(nObjectList ? &idle : nullptr, nPoolName);
                    // The length is read again for each node because every Set extends the list:
                    // with two entries already there, the first idle object goes to index 3 and
                    // the next to index 4. The list should have no gaps, since the length of a Lua
                    // table with holes is not well defined. Handles are stored, so an entry does
                    // not keep a destroyed object reachable.
                    for (engine::Node* node : idle)
                        nObjectList.Set(static_cast<lua::Value::Integer>(nObjectList.Length() + 1),
                                        engine::Handle<engine::Node>(node));
                })
        .Method("DestroyObject", &GameObjectPool::DestroyObject)
        .Method("UpdatePoolSize", &GameObjectPool::UpdatePoolSize)
        .Method("CheckCallbackCondition", &GameObjectPool::CheckCallbackCondition)
        .Method("CheckInactiveActionCondition", &GameObjectPool::CheckInactiveActionCondition)
        .Method("CheckActiveActionCondition", &GameObjectPool::CheckActiveActionCondition)
        .Method("CheckDestroyPoolActionCondition", &GameObjectPool::CheckDestroyPoolActionCondition);

    // Unlike the pool, PoolInfo has a default constructor bound, so scripts can create one and
    // fill in its fields.
    lua::Class<host::PoolInfo>(state, "", "PoolInfo")
        .Constructor<>()
        .Field("poolName", &host::PoolInfo::poolName)
        .Field("prefab", &host::PoolInfo::prefab)
        .Field("size", &host::PoolInfo::size)
        .Field("fixedSize", &host::PoolInfo::fixedSize);
}

void BindObjectPoolManager(lua::State& state) {
    using M = ObjectPoolManager;
    // Methods registered twice under one name are alternative parameter lists for scripts. The
    // lambdas mainly turn Lua functions into C++ callbacks, supply values that the short forms
    // leave out and reorder arguments. A parameter added to the C++ method must therefore be added
    // to each form that forwards to it.
    lua::Class<M>(state, "", "ObjectPoolManager")
        .Base<engine::Component>()
        .Property("PoolRootObject", [](M& self) { return self.PoolRootObject(); })
        // Pools: nil when the pool cannot be created (logged).
        .Method("CreatePool",
                [](M& self, const std::string& poolName, const std::string& resPath, float checkTime,
                   bool isRestoreLayer, int32_t initSize, int32_t maxSize, lua::Function finishAc) {
                    return self.CreatePool(poolName, resPath, checkTime, isRestoreLayer, initSize, maxSize,
                                           PoolCallback(std::move(finishAc)));
                })
        .Method("CreatePool",
                [](M& self, const std::string& poolName, const std::string& resPath, float checkTime,
                   bool isRestoreLayer, int32_t initSize, int32_t maxSize) {
                    return self.CreatePool(poolName, resPath, checkTime, isRestoreLayer, initSize, maxSize);
                })
        .Method("CreatePoolAsync",
                [](M& self, lua::Function callFunc, const std::string& poolName, const std::string& resPath,
                   float checkTime, bool isRestoreLayer, int32_t initSize, int32_t maxSize) {
                    // This form takes the callback first and the next one takes it last. Both have
                    // seven parameters, so they differ only in the argument types, not in their
                    // number: a function or a string in first place.
                    return self.CreatePoolAsync(poolName, resPath, checkTime, isRestoreLayer, initSize,
                                                maxSize, PoolCallback(std::move(callFunc)));
                })
        .Method("CreatePoolAsync",
                [](M& self, const std::string& poolName, const std::string& resPath, float checkTime,
                   bool isRestoreLayer, int32_t initSize, int32_t maxSize, lua::Function finishAc) {
                    return self.CreatePoolAsync(poolName, resPath, checkTime, isRestoreLayer, initSize,
                                                maxSize, PoolCallback(std::move(finishAc)));
                })
        .Method("GetPool", [](const M& self, const std::string& poolName) { return self.GetPool(poolName); })
        .Method(
            "PreloadPool",
            [](M& self, const std::string& preloadKey, lua::Value preloadTable, lua::Function finishFunc) {
                // Taken as a plain value so that something other than a table can still reach
                // PreloadPool. That case is passed on as a null pointer, whereas an empty table is
                // passed as a pointer to an empty vector, so the manager can tell the two apart.
                const lua::Table table = preloadTable.table();
                // PreloadPool receives a pointer to this local vector, which is valid only until
                // the call returns. Work that continues over later frames must use its own copy of
                // the entries.
                const std::vector<host::PoolPreloadEntry> entries =
                    table ? PreloadEntries(table) : std::vector<host::PoolPreloadEntry>{};
                // Stays empty when the script gave no function. Otherwise the script is called
                // with the flag that PreloadPool reports.
                M::PreloadFinish finish;
                if (finishFunc)
                    finish = [function = std::move(finishFunc)](bool finished) { function.Call(finished); };
                self.PreloadPool(preloadKey, table ? &entries : nullptr, std::move(finish));
            })
        // Objects.
        .Method("GetObject", [](M& self, const std::string& poolName) { return self.GetObject(poolName); })
        .Method("GetObject",
                [](M& self, const std::string& poolName, const std::string& resPath, int32_t initSize,
                   float checkTime, bool isRestoreLayer) {
                    // The order here is initSize, checkTime, isRestoreLayer, while CreatePool
                    // takes checkTime, isRestoreLayer, initSize. Size and time are both numbers,
                    // so a mix-up between the two methods is easy to overlook.
                    return self.GetObject(poolName, resPath, initSize, checkTime, isRestoreLayer);
                })
        .Method("GetObjectAsync",
                [](M& self, lua::Function callFunc, const std::string& poolName, const std::string& resPath,
                   int32_t initSize, float checkTime, bool isRestoreLayer) {
                    // Nothing is returned to the script; the object arrives only through callFunc.
                    self.GetObjectAsync(ObjectCallback(std::move(callFunc)), poolName, resPath, initSize,
                                        checkTime, isRestoreLayer);
                })
        .Method("Release", [](M& self, const std::string& poolName,
                              engine::Node* go) { return self.Release(poolName, go, false); })
        .Method("Release", [](M& self, const std::string& poolName, engine::Node* go,
                              bool isNormalize) { return self.Release(poolName, go, isNormalize); })
        .Method("ReturnAllActiveGO", &M::ReturnAllActiveGO)
        // Sizes and destruction.
        .Method("DestroyObject", &M::DestroyObject)
        .Method("DestroyAllObject", &M::DestroyAllObject)
        .Method("FuzzyDestroyPools", &M::FuzzyDestroyPools)
        .Method("UpdateObjectPoolSize", &M::UpdateObjectPoolSize)
        .Method("SetPoolLimit", [](M& self, const std::string& poolName, int32_t count,
                                   int32_t maxCount) { self.SetPoolLimit(poolName, count, maxCount); })
        .Method("GetPoolSize", &M::GetPoolSize)
        .Method("GetPoolCurSize", &M::GetPoolCurSize)
        .Method("GetPoolMaxSize", &M::GetPoolMaxSize)
        // Check callbacks.
        .Method("OnInactiveEvent", &M::OnInactiveEvent)
        .Method("OnActiveEvent", &M::OnActiveEvent)
        .Method("OnDestroyPoolEvent", &M::OnDestroyPoolEvent);
}

std::optional<ui::TextureRef> RefOf(const std::shared_ptr<ui::UITexture>& texture) {
    // An empty optional stands for nil, so scripts can test the result directly and do not receive
    // a reference object that wraps a null texture.
    if (!texture) return std::nullopt;
    return ui::TextureRef{texture};
}

// ResManager.FguiTextureManager.Instance: GetNTexture(path, finishAction, isAsyn) calls finishAction with
// the texture or nil; GetNativeFile(path) returns it or nil.
void BindTextureManager(lua::State& state) {
    lua::Class<FguiTextureManager>(state, "ResManager", "FguiTextureManager")
        .StaticProperty("Instance", [] { return &FguiTextureManager::Instance(); })
        .Method("GetNTexture",
                [](FguiTextureManager& m, const std::string& path, lua::Function finishAction, bool isAsyn) {
                    // The Lua function is captured by copy because the callback may run after this
                    // binding has returned when isAsyn is set.
                    m.GetNTexture(
                        path,
                        [finishAction](std::shared_ptr<ui::UITexture> texture) {
                            // Unlike PoolCallback, this binding always passes a callable to
                            // GetNTexture and tests for nil only when the result arrives, so a
                            // script may leave finishAction out and just start the load.
                            if (finishAction.valid()) finishAction.Call(RefOf(texture));
                        },
                        isAsyn);
                })
        .Method("GetNativeFile",
                [](FguiTextureManager& m, const std::string& path) { return RefOf(m.GetNativeFile(path)); })
        .Method("RemoveUnusedTexture", &FguiTextureManager::RemoveUnusedTexture);
}

// ------------------------------------------------------------------------------- scene objects in UI

using host::PrefabLoader;

// The wrappers PrefabLoader made for the scripts, held until they are disposed or the state is closed.
class WrapperKeeper {
  public:
    // PrefabLoader returns shared ownership, but Lua is given a raw pointer. The share stored here
    // keeps the wrapper alive after the argument goes out of scope. A null wrapper is not stored
    // and is returned as null.
    ui::NodeWrapper* Keep(PrefabLoader::Wrapper wrapper) {
        // Disposed wrappers are released only here, so one stays in memory until the next call to
        // Keep. The null check below keeps null out of the list, which is why the entries can be
        // dereferenced without a test.
        std::erase_if(m_wrappers, [](const auto& kept) { return kept->isDisposed(); });
        // The same wrapper can come back when a script passes an existing one to AddShaderObject
        // or AddPrefabOnPool again. The search stops it from being listed twice: keeping A, then A
        // again, leaves one entry.
        if (wrapper && std::find(m_wrappers.begin(), m_wrappers.end(), wrapper) == m_wrappers.end())
            m_wrappers.push_back(wrapper);
        return wrapper.get();
    }

  private:
    std::vector<PrefabLoader::Wrapper> m_wrappers;
};

// Recovers shared ownership from the raw pointer that Lua passes. Building a new shared_ptr from
// that pointer would create a second owner and delete the wrapper twice. weak_from_this().lock()
// gives null, and does not throw, when no shared_ptr owns the object. The cast returns from the
// base type to NodeWrapper.
PrefabLoader::Wrapper Shared(ui::NodeWrapper* wrapper) {
    if (!wrapper) return nullptr;
    return std::static_pointer_cast<ui::NodeWrapper>(wrapper->weak_from_this().lock());
}

// A vector from a Lua table {x = , y = , z = } or {x, y, z}; missing parts read 0, nil reads `fallback`.
engine::Vector3 ToVector3(const lua::Value& value, engine::Vector3 fallback) {
    const lua::Table table = value.table();
    // The fallback replaces the whole vector only when the value is not a table. It does not fill
    // in missing parts: a scale of {2} reads as (2, 0, 0), and an empty table gives (0, 0, 0) even
    // where the fallback is one.
    if (!table) return fallback;
    auto part = [&](const char* name, lua::Value::Integer index) {
        // A named field wins over the position. For example, {5, 6, x = 1} gives x = 1 from the
        // name, y = 6 from index 2 and z = 0 because neither form is present.
        return static_cast<float>(table.Get<double>(name).value_or(table.Get<double>(index).value_or(0)));
    };
    return {part("x", 1), part("y", 2), part("z", 3)};
}

// Does for PrefabLoader's callback type what ObjectCallback does for the pool manager's.
PrefabLoader::CallFunc NodeCallback(lua::Function function) {
    if (!function) return nullptr;
    return [function = std::move(function)](engine::Node* go) { function.Call(go); };
}

// PrefabLoader: a global table of class-wide functions; vectors are tables of three numbers.
void BindPrefabLoader(lua::State& state) {
    // The closures below capture this pointer by copy, so they share a single list of wrappers
    // that outlives this function. The list is released with the last of those closures, and each
    // call of BindPrefabLoader makes its own.
    auto keeper = std::make_shared<WrapperKeeper>();
    const engine::Vector3 zero{0, 0, 0};
    // The fallback for scale is one, so leaving the scale out does not collapse the object to
    // nothing. Rotation and offset fall back to zero.
    const engine::Vector3 one = engine::Vector3::One();
    lua::Class<PrefabLoader>(state, "", "PrefabLoader")
        .Static("GetGameObject", &PrefabLoader::GetGameObject)
        .Static("AddGameObject", &PrefabLoader::AddGameObject)
        .Static(
            "AddShaderObject",
            [keeper](ui::NodeWrapper* wrapper, ui::Graph* graph, const std::string& strPath, float nPosZ) {
                // The wrapper argument goes through Shared because PrefabLoader works with shared
                // ownership, and the result goes through Keep because Lua holds only the pointer.
                // Any binding that returns a wrapper from PrefabLoader needs the second step.
                return keeper->Keep(PrefabLoader::AddShaderObject(Shared(wrapper), graph, strPath, nPosZ));
            })
        .Static("AddShaderObject",
                [keeper, zero, one](ui::NodeWrapper* wrapper, ui::Graph* graph, const std::string& strPath,
                                    lua::Value scale, lua::Value rotation, lua::Value diffPos,
                                    lua::Function callFunc, float nPosZ, bool isMask) {
                    return keeper->Keep(PrefabLoader::AddShaderObject(
                        Shared(wrapper), graph, strPath, ToVector3(scale, one), ToVector3(rotation, zero),
                        ToVector3(diffPos, zero), NodeCallback(std::move(callFunc)), nPosZ, isMask));
                })
        .Static("AddPrefabOnPool",
                [keeper, zero, one](ui::NodeWrapper* wrapper, ui::Graph* graph, const std::string& strPath,
                                    lua::Value scale, lua::Value rotation, lua::Value diffPos, float nPosZ,
                                    bool isMask, int32_t initSize, float poolCheckTime, bool isRestoreLayer) {
                    // Same handling of wrapper and vectors as in AddShaderObject, but the pool
                    // settings take the place of a callback.
                    return keeper->Keep(PrefabLoader::AddPrefabOnPool(
                        Shared(wrapper), graph, strPath, ToVector3(scale, one), ToVector3(rotation, zero),
                        ToVector3(diffPos, zero), nPosZ, isMask, initSize, poolCheckTime, isRestoreLayer));
                })
        .Static("BindGoWrapper",
                [zero, one](ui::NodeWrapper* wrapper, ui::Graph* graph, engine::Node* go, lua::Value scale,
                            lua::Value rotation, lua::Value diffPos, float nPosZ, bool isMask) {
                    // Works on the wrapper it is given and returns nothing, so neither Shared nor
                    // Keep is needed and the raw pointer is passed straight on.
                    PrefabLoader::BindGoWrapper(wrapper, graph, go, ToVector3(scale, one),
                                                ToVector3(rotation, zero), ToVector3(diffPos, zero), nPosZ,
                                                isMask);
                })
        .Static("ReturnGoWrapperPrefab", &PrefabLoader::ReturnGoWrapperPrefab)
        .Static("GetWrapper", [keeper] { return keeper->Keep(PrefabLoader::GetWrapper()); })
        .Static("GetMillisecond", &PrefabLoader::GetMillisecond)
        .Static("SetPoolLimit", &PrefabLoader::SetPoolLimit);
}

}  // namespace

// Binds everything to one Lua state. LoadAssetFunctions has to run before ResourceMgrEx is
// registered, because the closures of that class copy the functions it returns.
void RegisterResourceBindings(lua::State& state) {
    BindPrefabLoader(state);
    BindUiPackageManager(state);
    BindGameObjectPool(state);
    BindObjectPoolManager(state);
    BindTextureManager(state);
    const AssetFunctions f = LoadAssetFunctions(state);
    // The asset closures each capture a copy of their Lua function, since the local f is gone once
    // registration ends. They take and forward plain Lua values, so checking the argument types is
    // left to the Strata functions.
    lua::Class<ResourceMgrEx>(state, "ResManager", "ResourceMgrEx")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return &ResourceMgrEx::Instance(); })
        .Method("LoadPrefab", &ResourceMgrEx::LoadPrefab)
        .Method("LoadSprite",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadSprite(name).get(); })
        .Method("LoadTexture",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadTexture(name).get(); })
        .Method("LoadAudio",
                [](ResourceMgrEx& self, const std::string& name) { return self.LoadAudio(name).get(); })
        // The text asset (TextAsset: .text, .bytes), or nil when the asset is missing or holds no text. With
        // bAfterRemove its reference is given back: read it before the next frame (then it may read nil).
        .Method("LoadTextAsset",
                [](ResourceMgrEx& self, const std::string& name, bool bAfterRemove) {
                    return self.LoadTextAsset(name, bAfterRemove).get();
                })
        // The caller owns one reference of the asset (UnLoadResource gives it back).
        .Method("LoadAsset", [load = f.loadAsset](ResourceMgrEx&, lua::Value path,
                                                  lua::Value type) { return FirstResult(load, path, type); })
        .Method("LoadAssetAsync",
                [load = f.loadAssetAsync](ResourceMgrEx&, lua::Value path, lua::Value completeAction) {
                    // The form without a type asks for a "nodeTemplate". Its second argument is
                    // the completion callback, so a script that wants another type must use the
                    // form with three arguments.
                    return FirstResult(load, path, "nodeTemplate", completeAction);
                })
        .Method("LoadAssetAsync",
                [load = f.loadAssetAsync](ResourceMgrEx&, lua::Value path, lua::Value type,
                                          lua::Value completeAction) {
                    return FirstResult(load, path, type, completeAction);
                })
        .Method(
            "UnLoadResource",
            [](ResourceMgrEx& self, Strata::Asset* asset) {
                // Nil is ignored. UnLoadResource takes a shared pointer, which shared_from_this
                // rebuilds from the raw one; this requires that a shared_ptr already owns the
                // asset, otherwise it throws.
                if (asset)
                    self.UnLoadResource(std::static_pointer_cast<Strata::Asset>(asset->shared_from_this()));
            })
        .Method("Instantiate", &ResourceMgrEx::Instantiate)
        .Method("Destroy", [](ResourceMgrEx& self, engine::Node* go) { self.Destroy(go); })
        .Method("Destroy",
                [](ResourceMgrEx&, Strata::InstantiateObject* instantiateObject) {
                    // The two Destroy forms differ in the type of the argument: a scene node goes
                    // through the manager, while an instantiation is asked to destroy itself. Nil
                    // does nothing in this form.
                    if (instantiateObject) instantiateObject->Destroy();
                })
        // `callFunc` receives the new scene object.
        .Method("InstantiateAsync",
                [instantiate = f.instantiateAsync](ResourceMgrEx&, lua::Value resPath, lua::Value callFunc) {
                    // Returns the operation, so the script can hold on to it as well as wait for
                    // the callback. It reads nil when the Lua call failed.
                    return FirstResult(instantiate, resPath, callFunc);
                })
        .Static("SaveFile", [](const std::string& data, const std::string& path) {
            // A static function called without an instance. The closure returns nothing to the
            // script, so the call itself does not tell whether the file was written.
            ResourceMgrEx::SaveFile(data, path);
        });
}

}  // namespace ResManager
