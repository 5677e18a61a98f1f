/*
 * Turns a path into a scene object and puts it into a UI wrapper or loader. Objects come from the
 * built-in resources, from ResourceMgrEx or from an ObjectPoolManager found in the scene. Whatever
 * the source, the new object is obtained first, then RemovePrevious clears the old target, and
 * only then is the new target set, so a failed load leaves the old display standing. The pooled
 * and the asynchronous route share BindGoWrapper for this.
 */
#include "resources/prefab_loader.h"

#include <chrono>
#include <utility>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/resources.h"
#include "resources/object_pool_manager.h"
#include "resources/resource_mgr_ex.h"

namespace host {
namespace {

const engine::Vector3 kFacing{0, 180, 0};

// Clears what a display changed on the node, so the next user of the pooled object starts from the
// origin, unit scale and no rotation.
void ResetForPool(engine::Node& go) {
    go.SetPosition({0, 0, 0});
    go.localScale = engine::Vector3::One();
    go.SetEulerAngles({0, 0, 0});
}

engine::Node* InstantiateBuiltin(const std::string& strPath) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::EngineLog::Error("PrefabLoader: no running engine for " + strPath);
        return nullptr;
    }
    // The error text is filled by the engine and logged here with the path, so callers just test
    // for null.
    std::string error;
    engine::Node* go = engine::Resources::Instantiate(*engine, strPath, nullptr, error);
    if (!go) engine::EngineLog::Error("PrefabLoader: " + strPath + ": " + error);
    return go;
}

PrefabLoader::Wrapper OrNew(PrefabLoader::Wrapper wrapper) {
    return wrapper ? std::move(wrapper) : std::make_shared<ui::NodeWrapper>();
}

// The graph takes shared ownership, so the wrapper must already be owned by a shared_ptr;
// shared_from_this throws std::bad_weak_ptr for one that is not.
void Host(ui::Graph* graph, ui::NodeWrapper& wrapper) {
    if (!graph) return;
    graph->SetWrapper(std::static_pointer_cast<ui::NodeWrapper>(wrapper.shared_from_this()));
}

}  // namespace

// Searches the roots in order at each call and takes the first manager found. Nothing is cached,
// so a manager that went away with its scene is not returned.
ObjectPoolManager* PrefabLoader::FindPoolManager() {
    if (engine::Engine* engine = engine::Engine::Current())
        for (const auto& root : engine->roots())
            if (auto* found = root->GetComponentInChildren<ObjectPoolManager>()) return found;
    return nullptr;
}

ObjectPoolManager* PrefabLoader::PoolManager() {
    ObjectPoolManager* found = FindPoolManager();
    if (!found) engine::EngineLog::Error("PrefabLoader: no ObjectPoolManager");
    return found;
}

// Must run while the wrapper or loader still has its old target, since that target is what callers
// pass as `current`. When the same node is shown again, `keep` stops it from being destroyed or
// released just before it is reused.
void PrefabLoader::RemovePrevious(engine::Node* current, const engine::Node* keep) {
    if (!current || current == keep) return;
    // Uses the silent lookup, because a scene without pools is normal here: the object is then
    // simply destroyed.
    ObjectPoolManager* pools = FindPoolManager();
    GameObjectPool* pool = pools ? pools->PoolOf(current) : nullptr;
    if (!pool) {
        current->engine().DestroyImmediate(current);
        return;
    }
    // Destroying a pool's object would leave the pool counting a dead one; an idle one is already back.
    if (!pool->IsInUse(current)) return;
    // The reset comes before the release, while this code still holds the object; after it the
    // pool may hand the object out again.
    ResetForPool(*current);
    pools->Release(pool->name(), current, false);
}

engine::Node* PrefabLoader::GetGameObject(const std::string& strPath) {
    return InstantiateBuiltin(strPath);
}

engine::Node* PrefabLoader::AddGameObject(ui::Loader3D* obj, const std::string& strPath) {
    engine::Node* go = InstantiateBuiltin(strPath);
    if (!go) return nullptr;
    if (obj) {
        // Reads the old target before SetTarget replaces it; the other way round, the old object
        // would stay in the scene with nothing here to remove it.
        RemovePrevious(obj->target(), go);
        obj->SetTarget(go, false, kLoaderSize, kLoaderSize);
    }
    go->SetEulerAngles(kFacing);
    return go;
}

PrefabLoader::Wrapper PrefabLoader::AddShaderObject(Wrapper wrapper, ui::Graph* graph,
                                                    const std::string& strPath, float nPosZ) {
    wrapper = OrNew(std::move(wrapper));
    engine::Node* go = ResManager::ResourceMgrEx::Instance().LoadPrefab(strPath);
    // The caller still gets a usable wrapper, either its own with the old content or a new empty
    // one.
    if (!go) return wrapper;
    RemovePrevious(wrapper->target(), go);
    wrapper->SetTarget(go, false);
    Host(graph, *wrapper);
    wrapper->SetZ(nPosZ);
    // Copies the graph's scale onto the wrapper; without a graph the wrapper keeps the scale it
    // had.
    if (graph) wrapper->SetScale(graph->scaleX(), graph->scaleY());
    go->SetEulerAngles(kFacing);
    wrapper->SetSupportStencil(true);
    return wrapper;
}

PrefabLoader::Wrapper PrefabLoader::AddShaderObject(Wrapper wrapper, ui::Graph* graph,
                                                    const std::string& strPath, const engine::Vector3& scale,
                                                    const engine::Vector3& rotation,
                                                    const engine::Vector3& diffPos, CallFunc callFunc,
                                                    float nPosZ, bool isMask) {
    wrapper = OrNew(std::move(wrapper));
    // The full asset path is built here because InstantiateAsync uses its path as given, unlike
    // LoadPrefab, which adds the root and suffix itself.
    const std::string path =
        ResManager::ResourceMgrEx::ResPath(strPath, ResManager::ResourceMgrEx::kPrefabSuffix);
    // Handles only: a wrapper or graph disposed before the completion reads as empty then.
    const engine::Handle<ui::NodeWrapper> target(wrapper.get());
    const engine::Handle<ui::Graph> host(graph);
    // An empty handle alone cannot tell "no graph was given" from "the graph is gone". This flag
    // keeps the first case valid and lets the completion drop its object in the second.
    const bool hasGraph = graph != nullptr;
    auto completed = [=, callFunc = std::move(callFunc)](engine::Node* go) {
        ui::NodeWrapper* shown = target.Get();
        if (!shown || shown->isDisposed() || (hasGraph && !host)) {
            // Nothing would show or own the new node at this point, so it is destroyed here rather
            // than left in the scene.
            if (go) go->engine().DestroyImmediate(go);
            return;
        }
        // A failed load arrives as a null `go`: BindGoWrapper then leaves the old display alone,
        // and `callFunc` still runs, so it must accept null.
        BindGoWrapper(shown, host.Get(), go, scale, rotation, diffPos, nPosZ, isMask);
        if (callFunc) callFunc(go);
    };
    ResManager::ResourceMgrEx::Instance().InstantiateAsync(path,
                                                           std::function<void(engine::Node*)>(completed));
    return wrapper;
}

PrefabLoader::Wrapper PrefabLoader::AddPrefabOnPool(Wrapper wrapper, ui::Graph* graph,
                                                    const std::string& strPath, const engine::Vector3& scale,
                                                    const engine::Vector3& rotation,
                                                    const engine::Vector3& diffPos, float nPosZ, bool isMask,
                                                    int32_t initSize, float poolCheckTime,
                                                    bool isRestoreLayer) {
    wrapper = OrNew(std::move(wrapper));
    ObjectPoolManager* pools = PoolManager();
    if (!pools) return wrapper;
    const std::string& poolName = PoolName(strPath);
    // The new object is taken before BindGoWrapper gives the old one back. If the pool returns
    // null, the old one stays shown.
    engine::Node* go = pools->GetObject(poolName, strPath, initSize, poolCheckTime, isRestoreLayer);
    BindGoWrapper(wrapper.get(), graph, go, scale, rotation, diffPos, nPosZ, isMask);
    return wrapper;
}

void PrefabLoader::BindGoWrapper(ui::NodeWrapper* wrapper, ui::Graph* graph, engine::Node* go,
                                 const engine::Vector3& scale, const engine::Vector3& rotation,
                                 const engine::Vector3& diffPos, float nPosZ, bool isMask) {
    if (!go) return;
    if (wrapper) RemovePrevious(wrapper->target(), go);
    // The two depths add up: diffPos (1, 2, 3) with nPosZ 500 places the object at (1, 2, 503).
    go->SetPosition({diffPos.x, diffPos.y, nPosZ + diffPos.z});
    go->localScale = scale;
    go->SetEulerAngles(rotation);
    // Without a wrapper the object is still placed, scaled and turned, just not shown in a wrapper
    // or hosted.
    if (!wrapper) return;
    wrapper->SetTarget(go, isMask);
    Host(graph, *wrapper);
}

// `strPath` must be the one given to AddPrefabOnPool, because it is the pool's name. Without a
// manager the object is left untouched, not even reset.
void PrefabLoader::ReturnGoWrapperPrefab(engine::Node* go, const std::string& strPath) {
    if (!go || strPath.empty()) return;
    ObjectPoolManager* pools = PoolManager();
    if (!pools) return;
    ResetForPool(*go);
    pools->Release(PoolName(strPath), go, false);
}

PrefabLoader::Wrapper PrefabLoader::GetWrapper() {
    auto wrapper = std::make_shared<ui::NodeWrapper>();
    // Only wrappers made here start at this depth; those created by OrNew get none from it.
    wrapper->SetZ(kWrapperZ);
    return wrapper;
}

int32_t PrefabLoader::GetMillisecond() {
    // Time zones differ from UTC by whole seconds, so the local millisecond part is the UTC one.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The remainder drops the whole seconds: 1700000000123 ms since the epoch gives 123. The value
    // wraps each second, so the difference of two readings is not an elapsed time.
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
}

void PrefabLoader::SetPoolLimit(const std::string& poolName, int32_t count, int32_t maxCount) {
    if (ObjectPoolManager* pools = PoolManager()) pools->SetPoolLimit(poolName, count, maxCount);
}

}  // namespace host
