#pragma once
// GameObjectPool: ready-made instances of one node template, handed out and taken back by name.
//
// Idle objects are inactive, parented under the pool root and kept on a last-in-first-out stack; objects
// in use are active and listed in the order handed out. An object is in at most one of the two. The pool
// owns one reference on the template's asset from its load until DestroyObject (or its destruction)
// gives it back. It shrinks and dies only through its owner: it reports its state through three
// callbacks, and the owner runs the timed check steps (OnCheckInactiveGO, OnCheckActiveGO).
//
// Refusals, each logged at error level: an object returned under another pool's name, one that is not
// in use in this pool (returned twice, or made by another pool of the same name), and a hand-out while
// the pool is not ready (loading, failed or destroyed). With a maximum size above 0 the pool never holds
// more than max(maxSize, init size) objects: a hand-out beyond it yields nothing.
//
// A pool is an engine object so that handles to it (and the scripts) read it as gone once it is
// destroyed. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "engine/bundle_objects.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace host {

class GameObjectPool : public engine::Object {
  public:
    using FinishAction = std::function<void(GameObjectPool& pool)>;
    using CheckAction = std::function<void(bool isCheck, const std::string& poolName, float checkTime)>;
    using DestroyPoolAction = std::function<void(const std::string& poolName)>;
    using ReadyAction = std::function<void()>;

    static constexpr float kDefaultCheckTime = 10;

    // Loads the template of `resPath` (synchronously, or over frames with `isAsync`) and fills the pool
    // with max(initCount, 1) instances, each moved 100 units down; then calls `finishAction` and the
    // ready callbacks. A failure sets loadError(): a path no manifest lists at once, an unusable
    // template when the load completes (the ready callbacks are then called all the same, so no waiter
    // hangs; they find the pool not ready).
    GameObjectPool(std::string poolName, const std::string& resPath, int32_t initCount, int32_t maxSize,
                   engine::Node* pool, bool isRestoreLayer, FinishAction finishAction, bool isAsync);
    ~GameObjectPool() override;

    // Template loaded and the pool filled from it, and the pool not destroyed.
    bool PoolIsReady() const { return m_ready; }
    // Empty while loading or ready; the reason once the template failed to load.
    const std::string& loadError() const { return m_loadError; }
    // Queues `action` for the end of the load; false (nothing stored) when there is no load running.
    bool AddAssetCompletedAction(ReadyAction action);
    // Called once, after the ready callbacks, when the asynchronous load failed.
    void SetLoadFailedAction(std::function<void(GameObjectPool&)> action) {
        m_loadFailed = std::move(action);
    }

    void SetPoolCallback(CheckAction inactiveAction, CheckAction activeAction,
                         DestroyPoolAction destroyAction, float checkTime);
    void SetPoolLimit(int32_t initCount, int32_t maxCount, bool isImmediatelyExecute);

    int32_t GetPoolAvailableSize() const { return static_cast<int32_t>(availableObjStack.size()); }
    int32_t GetPoolAciveSize() const { return static_cast<int32_t>(_activeObjs.size()); }
    int32_t GetPoolCurAllSize() const { return GetPoolAvailableSize() + GetPoolAciveSize(); }
    int32_t GetPoolInitSize() const { return poolSize; }
    int32_t GetPoolMaxSize() const { return maxSize; }
    const std::string& name() const { return poolName; }
    float checkTime() const { return _checkTime; }

    // Whether `po` is one of this pool's objects in use, or one of its idle ones.
    bool IsInUse(const engine::Node* po) const;
    bool IsIdle(const engine::Node* po) const;

    // An active object (the top of the idle stack, or a new one); null when not ready or at the limit.
    engine::Node* NextAvailableObject();
    // Takes `po` back; false when refused (logged). Reports the pool's state to the owner in every case.
    bool ReturnObjectToPool(const std::string& pool, engine::Node* po, bool isNormalize);
    void ReturnAllActiveGO(const std::string& pool);
    // Appends the idle objects, top of the stack first.
    void GetOPoolObject(std::vector<engine::Node*>* nObjectList, const std::string& nPoolName) const;
    // Destroys every object (at the end of the frame) and gives the template's reference back.
    void DestroyObject(const std::string& pool);
    void UpdatePoolSize(const std::string& pool);

    // One step of each timed check; `checkTime` receives the next interval; true: run again.
    bool OnCheckInactiveGO(float& checkTime);
    bool OnCheckActiveGO(float& checkTime);

    void CheckCallbackCondition();
    // Inline: they run after every hand-out and return.
    void CheckInactiveActionCondition() {
        if (_InactiveAction)
            _InactiveAction(GetPoolAciveSize() <= 0 && poolSize < GetPoolAvailableSize(), poolName,
                            _checkTime);
    }
    void CheckActiveActionCondition() {
        if (_ActiveAction) _ActiveAction(GetPoolAciveSize() > 0, poolName, _checkTime);
    }
    void CheckDestroyPoolActionCondition();

  private:
    // The asset system drops the completion callbacks of a failed load, so a watcher reports it.
    static engine::Routine WatchLoad(engine::Handle<GameObjectPool> self,
                                     std::shared_ptr<Strata::Asset> asset);
    void OnAssetLoaded(Strata::Asset& asset);
    enum class Refusal { NotReady, WrongPool, AlreadyIdle, NotInUse };
    [[gnu::noinline, gnu::cold]] void LogRefusal(Refusal refusal, const engine::Node* po) const;
    void FailLoad(std::string error);
    // Makes one instance at the scene root; null (logged) when the template cannot be instantiated.
    engine::Node* NewObjectInstance();
    bool FillWith(int32_t count);
    void AddObjectToPool(engine::Handle<engine::Node> po);
    engine::Handle<engine::Node> TakeActive(const engine::Node* po);
    void NormalizeObjPool(engine::Handle<engine::Node> go);
    void DestroyNode(engine::Node* node);
    void PopAndDestroy();
    bool AtLimit() const;
    void ReleaseTemplate();

    int32_t maxSize = 0;
    int32_t poolSize = 0;
    std::string poolName;
    engine::Handle<engine::Node> poolRoot;
    std::shared_ptr<engine::NodeTemplate> poolObjectPrefab;
    std::shared_ptr<Strata::Asset> _poolObjectAsset;
    std::vector<ReadyAction> _poolReadyAction;
    engine::Vector3 poolObjectPosition;
    std::vector<engine::Handle<engine::Node>> availableObjStack;  // top at the back
    std::vector<engine::Handle<engine::Node>> _activeObjs;
    CheckAction _InactiveAction;
    CheckAction _ActiveAction;
    DestroyPoolAction _DestroyPoolAction;
    float _checkTime = kDefaultCheckTime;
    bool _isRestoreLayer = false;
    int32_t _defaultLayer = 0;

    bool m_isRestoreLayerAsked = false;
    int32_t m_fillCount = 1;
    FinishAction m_finishAction;
    std::function<void(GameObjectPool&)> m_loadFailed;
    std::string m_loadError;
    bool m_destroyed = false;
    bool m_loadHandled = false;
    bool m_ready = false;  // filled from a loaded template, not failed, not destroyed
};

}  // namespace host
