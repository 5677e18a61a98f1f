/*
 * Keeps the instances of one template in two collections of handles: idle ones on
 * availableObjStack and handed-out ones in _activeObjs. The constructor starts the template's
 * load, and OnAssetLoaded fills the stack, marks the pool ready and calls those who waited.
 * NextAvailableObject and ReturnObjectToPool move handles between the collections and then
 * re-evaluate the two check conditions, while the OnCheck methods each do one step of trimming per
 * call. A handle reads empty once its object is destroyed elsewhere, so the code tests handles
 * again after steps that can run other code.
 */
#include "resources/game_object_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "resources/resource_mgr_ex.h"

namespace host {
namespace {

// The whole subtree gets the one layer, including children that had a layer of their own.
void SetLayerRecursive(engine::Node& node, int layer) {
    node.layer = layer;
    for (const auto& child : node.children()) SetLayerRecursive(*child, layer);
}

// The name check of every return: word loads instead of a library call, since names are short.
bool SameName(const std::string& a, const std::string& b) {
    // Callers often have the pool's own string at hand, and the same object needs no comparison.
    if (&a == &b) return true;
    if (a.size() != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t n = a.size();
    // A name of 19 characters takes two steps of 8 and leaves 3 for the byte loop below. The
    // copies through memcpy allow for data that is not aligned for a 64-bit load.
    for (; n >= 8; n -= 8, p += 8, q += 8) {
        uint64_t x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, q, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n)
        if (*p++ != *q++) return false;
    return true;
}

// A null `node` would match a handle whose object is gone, so callers rule out null first.
bool Holds(const std::vector<engine::Handle<engine::Node>>& list, const engine::Node* node) {
    return std::any_of(list.rbegin(), list.rend(), [node](const auto& h) { return h.Get() == node; });
}

}  // namespace

// ------------------------------------------------------------------------------------ creation

GameObjectPool::GameObjectPool(std::string poolName, const std::string& resPath, int32_t initCount,
                               int32_t maxSize, engine::Node* pool, bool isRestoreLayer,
                               FinishAction finishAction, bool isAsync)
    : maxSize(maxSize),
      poolSize(initCount),
      poolName(std::move(poolName)),
      poolRoot(pool),
      m_isRestoreLayerAsked(isRestoreLayer),
      m_fillCount(initCount > 1 ? initCount : 1),
      m_finishAction(std::move(finishAction)) {
    auto& loader = ResManager::ResourceMgrEx::Instance();
    if (isAsync) {
        // The load can outlive the pool, so the callback holds a handle and not `this`.
        engine::Handle<GameObjectPool> self(this);
        _poolObjectAsset =
            loader.LoadAssetAsync(resPath, engine::AssetType::NodeTemplate, [self](Strata::Asset& asset) {
                if (GameObjectPool* p = self.Get())
                    p->OnAssetLoaded(asset);
                else if (asset.error.empty())
                    asset.Release();  // the pool went first
            });
    } else {
        _poolObjectAsset = loader.LoadAsset(resPath, engine::AssetType::NodeTemplate);
    }
    // No asset means no completion will come: the finish action is not called, and m_loadError
    // alone tells the owner.
    if (!_poolObjectAsset) {
        m_loadError = "FileNotFoundException " + resPath;
        return;
    }
    // A synchronous load is handled here, so the finish action runs before the constructor returns
    // and must use the pool it is passed.
    if (!isAsync)
        OnAssetLoaded(*_poolObjectAsset);
    else if (engine::Engine* engine = engine::Engine::Current())
        engine->StartRoutine(nullptr, WatchLoad(engine::Handle<GameObjectPool>(this), _poolObjectAsset));
}

// Covers an asynchronous load that ends in an error without its completion having reached the
// pool; the waiting callers would otherwise never be called. It also ends when the pool is gone or
// the load was handled. The asset is held by value so that it outlives the pool's own reference.
engine::Routine GameObjectPool::WatchLoad(engine::Handle<GameObjectPool> self,
                                          std::shared_ptr<Strata::Asset> asset) {
    // A named awaiter: g++ 12 mishandles temporaries with captures inside co_await expressions.
    engine::WaitUntil ended(
        [self, asset] { return !self || self->m_loadHandled || (asset->isDone() && !asset->error.empty()); });
    co_await ended;
    if (GameObjectPool* pool = self.Get(); pool && !pool->m_loadHandled) pool->OnAssetLoaded(*asset);
}

// Gives back the template reference only. The instances are destroyed by DestroyObject, not here.
GameObjectPool::~GameObjectPool() {
    ReleaseTemplate();
}

// Reached from the constructor, the completion callback or WatchLoad. The first call wins and
// later ones return at once, so the pool is filled and the reference handled a single time.
void GameObjectPool::OnAssetLoaded(Strata::Asset& asset) {
    if (std::exchange(m_loadHandled, true)) return;
    if (m_destroyed) {  // destroyed while loading: the reference of this load is ours to give back
        if (asset.error.empty()) asset.Release();
        return;
    }
    poolObjectPrefab = asset.Get<engine::NodeTemplate>();
    if (!poolObjectPrefab) {
        engine::EngineLog::Error("!!!!!!!!!!!!!!!!poolNamePath NO poolObjectPrefab, poolName = " + poolName);
        return FailLoad(asset.error.empty() ? asset.pathOrURL + " is not an object template" : asset.error);
    }
    // An offset that FillWith adds to the template's own position: an instance authored at y 5 is
    // parked at y -95. Instances made on demand by NextAvailableObject do not get it.
    poolObjectPosition = {0, -100, 0};
    _isRestoreLayer = m_isRestoreLayerAsked;
    _defaultLayer = poolObjectPrefab->description().layer;
    // m_fillCount is at least 1 even for an initCount of 0, so a template that cannot be
    // instantiated fails the load here instead of at the first hand-out.
    if (!FillWith(m_fillCount)) return FailLoad(poolName + ": the template cannot be instantiated");
    m_ready = true;
    // Runs after m_ready is set, so the action can already take objects. The member is emptied
    // before the call, so it cannot run twice.
    if (m_finishAction) std::exchange(m_finishAction, nullptr)(*this);
    // Goes by index and calls a copy, because an action that queues another one may reallocate the
    // vector under the function being run.
    for (size_t i = 0; i < _poolReadyAction.size(); ++i) {
        ReadyAction action = _poolReadyAction[i];
        action();
    }
    _poolReadyAction.clear();
}

// Waiting callers are still called (they find the pool not ready), so none waits for ever.
void GameObjectPool::FailLoad(std::string error) {
    m_ready = false;
    m_loadError = std::move(error);
    // FillWith may have made some instances before it failed; they go with the pool's other
    // resources.
    for (auto& h : availableObjStack)
        if (h) DestroyNode(h.Get());
    availableObjStack.clear();
    poolObjectPrefab.reset();
    // Done before the waiters run: with the asset gone, AddAssetCompletedAction answers false, so
    // a waiter cannot queue an action that nobody would call.
    ReleaseTemplate();
    std::vector<ReadyAction> waiting = std::move(_poolReadyAction);
    _poolReadyAction.clear();
    for (auto& action : waiting) action();
    // Last on purpose: nothing here touches the pool after this callback.
    if (m_loadFailed) std::exchange(m_loadFailed, nullptr)(*this);
}

// The front-end's UnLoadResource is this release. A load still running gives its reference back when
// it completes (see OnAssetLoaded); a failed load has given it back already.
void GameObjectPool::ReleaseTemplate() {
    // Resetting the pointer makes a second call do nothing, so DestroyObject followed by the
    // destructor releases once.
    if (!_poolObjectAsset) return;
    if (_poolObjectAsset->isDone() && _poolObjectAsset->error.empty()) _poolObjectAsset->Release();
    _poolObjectAsset.reset();
}

// False means that no load is running and `action` was not kept, so the caller has to act by
// itself. A kept action also runs when the load fails and must check that the pool is ready.
bool GameObjectPool::AddAssetCompletedAction(ReadyAction action) {
    if (!_poolObjectAsset || _poolObjectAsset->isDone()) return false;
    _poolReadyAction.push_back(std::move(action));
    return true;
}

void GameObjectPool::SetPoolCallback(CheckAction inactiveAction, CheckAction activeAction,
                                     DestroyPoolAction destroyAction, float checkTime) {
    _InactiveAction = std::move(inactiveAction);
    _ActiveAction = std::move(activeAction);
    _DestroyPoolAction = std::move(destroyAction);
    _checkTime = checkTime;
}

// ------------------------------------------------------------------------------------ instances

engine::Node* GameObjectPool::NewObjectInstance() {
    // The instance starts without a parent; AddObjectToPool puts it under the pool's root. Null
    // when there is no engine, no template or the instantiation fails.
    engine::Engine* engine = engine::Engine::Current();
    std::string error;
    engine::Node* node =
        engine && poolObjectPrefab ? poolObjectPrefab->Instantiate(*engine, nullptr, error) : nullptr;
    if (!node)
        engine::EngineLog::Error("!!!!!!!!!!!!!!!!poolNamePath NO poolObjectPrefab, poolName = " + poolName);
    return node;
}

// Stops at the first failure and leaves the instances made so far on the stack; cleaning up is the
// caller's part.
bool GameObjectPool::FillWith(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        engine::Node* node = NewObjectInstance();
        if (!node) return false;
        node->localPosition = node->localPosition + poolObjectPosition;
        AddObjectToPool(engine::Handle<engine::Node>(node));
    }
    return true;
}

// Handles move between the two collections, so an object's lifetime block is not touched on the way.
void GameObjectPool::AddObjectToPool(engine::Handle<engine::Node> po) {
    engine::Node* node = po.Get();
    if (!node) return;
    // Deactivation can run the object's own code, which may destroy it, so the handle is tested
    // again before `node` is used.
    if (node->activeSelf()) node->SetActive(false);
    if (!po) return;  // destroyed by its own deactivation
    // Only the root's layer is compared. With a template on layer 5, an object that its user moved
    // to 8 goes back to 5 with all its children.
    if (_isRestoreLayer && node->layer != _defaultLayer) SetLayerRecursive(*node, _defaultLayer);
    if (engine::Node* root = poolRoot.Get(); node->parent() != root)
        node->SetParent(root);  // local values kept
    availableObjStack.push_back(std::move(po));
}

// Moves the entry of `po` out of the active list; an empty handle when it is not there. Objects usually
// come back in reverse order of hand-out, so the search starts at the end.
engine::Handle<engine::Node> GameObjectPool::TakeActive(const engine::Node* po) {
    for (auto it = _activeObjs.end(); it != _activeObjs.begin();) {
        --it;
        if (it->Get() == po) {
            // Moved out before the erase, which shifts the later entries down over this slot.
            engine::Handle<engine::Node> taken = std::move(*it);
            _activeObjs.erase(it);
            return taken;
        }
    }
    return {};
}

void GameObjectPool::DestroyNode(engine::Node* node) {
    node->engine().Destroy(node);
}

// The stack must not be empty. An entry whose object is already gone is just dropped.
void GameObjectPool::PopAndDestroy() {
    engine::Handle<engine::Node> top = std::move(availableObjStack.back());
    availableObjStack.pop_back();
    if (top) DestroyNode(top.Get());
}

// A maxSize of 0 or less means no limit. Active handles whose objects were destroyed do not count,
// so their places can be filled again. The larger of the two sizes applies: maxSize 5 with
// poolSize 10 allows 10.
bool GameObjectPool::AtLimit() const {
    if (maxSize <= 0) return false;
    const auto live =
        std::count_if(_activeObjs.begin(), _activeObjs.end(), [](const auto& h) { return bool(h); });
    return GetPoolAvailableSize() + live >= std::max(maxSize, poolSize);
}

// ------------------------------------------------------------------------------------ hand-out

// Out of line, so that building the message stays off the hand-out and return paths.
void GameObjectPool::LogRefusal(Refusal refusal, const engine::Node* po) const {
    // `po` is read only for the last two cases; the others are called with null.
    switch (refusal) {
        case Refusal::NotReady:
            return engine::EngineLog::Error("GameObjectPool " + poolName +
                                            " is not ready: nothing handed out");
        case Refusal::WrongPool:
            return engine::EngineLog::Error("Trying to add object to incorrect pool " + poolName + " ");
        case Refusal::AlreadyIdle:
            return engine::EngineLog::Error("Object " + po->name() + " is already idle in pool " + poolName);
        case Refusal::NotInUse:
            return engine::EngineLog::Error("Object " + po->name() + " is not in use in pool " + poolName);
    }
}

bool GameObjectPool::IsInUse(const engine::Node* po) const {
    return po && Holds(_activeObjs, po);
}

bool GameObjectPool::IsIdle(const engine::Node* po) const {
    return po && Holds(availableObjStack, po);
}

// Takes idle entries from the top, dropping those whose objects are gone, and makes a new instance
// when the stack runs out and the limit allows it. Null when the pool is not ready, is at its
// limit or the object did not survive.
engine::Node* GameObjectPool::NextAvailableObject() {
    if (!PoolIsReady()) {
        LogRefusal(Refusal::NotReady, nullptr);
        return nullptr;
    }
    engine::Handle<engine::Node> taken;
    bool made = false;
    while (!taken) {
        if (availableObjStack.empty()) {
            engine::Node* fresh = AtLimit() ? nullptr : NewObjectInstance();
            if (!fresh) break;
            // A new instance takes the way of a returned one, so it too is deactivated, parented
            // and then activated. If the stack is still empty afterwards, the deactivation
            // destroyed it.
            AddObjectToPool(engine::Handle<engine::Node>(fresh));
            made = true;
            if (availableObjStack.empty()) break;
        }
        taken = std::move(availableObjStack.back());
        availableObjStack.pop_back();
        // One new instance per call: a template whose objects destroy themselves would otherwise
        // keep this loop going for ever.
        if (made) break;
    }
    engine::Node* obj = taken.Get();
    // While this runs the object is in neither collection, so its activation code sees it as not
    // in use and cannot return it yet.
    if (obj && !obj->activeSelf()) obj->SetActive(true);
    obj = taken.Get();  // null when its activation destroyed it
    if (obj) _activeObjs.push_back(std::move(taken));
    // Also reached when nothing could be handed out, but not when the pool was not ready.
    CheckInactiveActionCondition();
    CheckActiveActionCondition();
    return obj;
}

// Accepts an object only if it is in the active list, which rules out foreign objects and a second
// return. A null `po` gives false without a log entry. With `isNormalize` the pool is cut down to
// one idle object as well.
bool GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::Node* po, bool isNormalize) {
    bool accepted = false;
    if (!SameName(pool, poolName)) {
        LogRefusal(Refusal::WrongPool, nullptr);
    } else if (po) {
        engine::Handle<engine::Node> taken = TakeActive(po);
        accepted = static_cast<bool>(taken);
        if (!accepted) {
            LogRefusal(Holds(availableObjStack, po) ? Refusal::AlreadyIdle : Refusal::NotInUse, po);
        } else if (isNormalize) {
            NormalizeObjPool(std::move(taken));
        } else {
            AddObjectToPool(std::move(taken));
        }
    }
    CheckInactiveActionCondition();
    CheckActiveActionCondition();
    return accepted;
}

// The returned object leaves the active list at once, also when it is destroyed.
void GameObjectPool::NormalizeObjPool(engine::Handle<engine::Node> go) {
    // With 3 idle objects the returned one is destroyed and 2 more are popped, which leaves 1;
    // with none idle the returned one is kept. The target size drops to 1 too, so later checks do
    // not keep more.
    if (!availableObjStack.empty()) {
        if (go) DestroyNode(go.Get());
    } else {
        AddObjectToPool(std::move(go));
    }
    while (availableObjStack.size() > 1) PopAndDestroy();
    poolSize = 1;
}

// The state is reported once at the end: in between it would only start and stop the same checks.
void GameObjectPool::ReturnAllActiveGO(const std::string& pool) {
    if (pool != poolName) return;
    // Emptied before the loop, because deactivating an object can run code that calls back into
    // the pool and changes _activeObjs.
    std::vector<engine::Handle<engine::Node>> active = std::move(_activeObjs);
    _activeObjs.clear();
    for (auto& h : active) AddObjectToPool(std::move(h));
    CheckInactiveActionCondition();
    CheckActiveActionCondition();
}

void GameObjectPool::GetOPoolObject(std::vector<engine::Node*>* nObjectList,
                                    const std::string& nPoolName) const {
    if (nPoolName != poolName) {
        engine::EngineLog::Error("Trying to return all object to incorrect pool " + nPoolName + " ");
        return;
    }
    if (!nObjectList) return;
    // From the top of the stack down, the order in which they would be handed out. The objects
    // stay in the pool, and an entry whose object is gone gives a null.
    for (auto it = availableObjStack.rbegin(); it != availableObjStack.rend(); ++it)
        nObjectList->push_back(it->Get());
}

// ------------------------------------------------------------------------------------ sizes

void GameObjectPool::DestroyObject(const std::string& pool) {
    // Destroys the objects in use as well as the idle ones.
    if (pool != poolName) return;
    for (auto* list : {&availableObjStack, &_activeObjs}) {
        for (auto& h : *list)
            if (h) DestroyNode(h.Get());
        list->clear();
    }
    // Tells a load still running that its reference must be given back on completion, since
    // ReleaseTemplate releases only a load that has finished.
    m_destroyed = true;
    m_ready = false;
    poolObjectPrefab.reset();
    ReleaseTemplate();
}

void GameObjectPool::SetPoolLimit(int32_t initCount, int32_t maxCount, bool isImmediatelyExecute) {
    // Worked out before the limits change. With 5 present, initCount 8 gives a shortfall of 3 to
    // make; with 6 present, maxCount 4 gives an excess of -2, so two idle objects go.
    const int32_t present = GetPoolCurAllSize();
    const int32_t shortfall = initCount - present;
    const int32_t excess = maxCount - present;
    poolSize = initCount;
    // The limit never drops below the initial count.
    maxSize = std::max(maxCount, initCount);
    if (!isImmediatelyExecute) return;
    if (shortfall > 0) {
        if (PoolIsReady()) {
            FillWith(shortfall);
        } else {
            engine::Handle<GameObjectPool> self(this);
            // While the template loads, the shortfall computed now is made up once the load ends.
            // The ready test inside is needed because waiting actions are also called after a
            // failed load.
            AddAssetCompletedAction([self, shortfall] {
                if (GameObjectPool* p = self.Get(); p && p->PoolIsReady()) p->FillWith(shortfall);
            });
        }
    }
    // Stops when the idle objects run out; those in use are not touched.
    for (int32_t i = 0; i < -excess && !availableObjStack.empty(); ++i) PopAndDestroy();
}

void GameObjectPool::UpdatePoolSize(const std::string& pool) {
    if (pool != poolName) return;
    // Moves the limit by as much as the size, so the room between them stays: with 7 idle,
    // poolSize 5 and maxSize 10 become 7 and 12. The limit goes first because it needs the old
    // poolSize.
    maxSize += GetPoolAvailableSize() - poolSize;
    poolSize = GetPoolAvailableSize();
}

// ------------------------------------------------------------------------------------ checks

bool GameObjectPool::OnCheckInactiveGO(float& checkTime) {
    checkTime = _checkTime;
    if (!_activeObjs.empty()) return false;
    if (GetPoolAvailableSize() > poolSize) PopAndDestroy();
    // The pool is read again after this, so the destroy callback must leave the pool object itself
    // alive until the check returns.
    CheckDestroyPoolActionCondition();
    return GetPoolAvailableSize() > poolSize;
}

// One step of the check on objects in use: drops at most one handle whose object was destroyed
// without being returned, and asks to go on while entries remain.
bool GameObjectPool::OnCheckActiveGO(float& checkTime) {
    checkTime = _checkTime;
    const auto empty = std::find_if(_activeObjs.begin(), _activeObjs.end(), [](const auto& h) { return !h; });
    if (empty != _activeObjs.end()) _activeObjs.erase(empty);
    if (_activeObjs.empty()) CheckDestroyPoolActionCondition();
    return !_activeObjs.empty();
}

void GameObjectPool::CheckCallbackCondition() {
    CheckInactiveActionCondition();
    CheckActiveActionCondition();
}

// The destroy action is called only when the pool holds nothing, neither idle nor in use.
void GameObjectPool::CheckDestroyPoolActionCondition() {
    if (_DestroyPoolAction && GetPoolAciveSize() <= 0 && GetPoolAvailableSize() <= 0)
        _DestroyPoolAction(poolName);
}

}  // namespace host
