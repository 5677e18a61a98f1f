/*
 * Keeps pools of scene objects by name and drives their upkeep with routines. Creation builds a
 * pool and, once it is filled, hooks its reports back into the manager; these start, stop or
 * revive a timed check per pool and kind, which calls the pool's step and can end in the pool's
 * destruction. Checks find their pool and record again by name after each wait, so pools may
 * vanish or be replaced meanwhile. Removal by name passes through one routine that unregisters,
 * stops checks and delays freeing. Preload requests share pending lists per key, completed within
 * the call or by a per-frame watcher.
 */
#include "resources/object_pool_manager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/time.h"

namespace host {

// ------------------------------------------------------------------------------------ creation

engine::Node* ObjectPoolManager::PoolRootObject() {
    // Tested through the handle on each call, so a root that was destroyed in the meantime is made
    // anew instead of being handed out stale.
    if (!m_PoolRootObject) {
        engine::Node* root = engine().CreateNode("ObjectPool");
        root->SetParent(&node(), true);
        // Set after parenting, so that the root ends up with unit scale and no offset relative to
        // the manager's node, whatever SetParent did to its local values.
        root->localScale = engine::Vector3::One();
        root->localPosition = {};
        m_PoolRootObject = root;
    }
    return m_PoolRootObject.Get();
}

GameObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, const std::string& resPath,
                                              float checkTime, bool isRestoreLayer, int32_t initSize,
                                              int32_t maxSize, GameObjectPool::FinishAction finishAc) {
    return Create(poolName, resPath, checkTime, isRestoreLayer, initSize, maxSize, std::move(finishAc),
                  false);
}

GameObjectPool* ObjectPoolManager::CreatePoolAsync(const std::string& poolName, const std::string& resPath,
                                                   float checkTime, bool isRestoreLayer, int32_t initSize,
                                                   int32_t maxSize, GameObjectPool::FinishAction finishAc) {
    return Create(poolName, resPath, checkTime, isRestoreLayer, initSize, maxSize, std::move(finishAc), true);
}

GameObjectPool* ObjectPoolManager::Create(const std::string& poolName, const std::string& resPath,
                                          float checkTime, bool isRestoreLayer, int32_t initSize,
                                          int32_t maxSize, GameObjectPool::FinishAction finishAc,
                                          bool isAsync) {
    // For a name already registered, resPath, checkTime, isRestoreLayer and isAsync are ignored
    // and finishAc is dropped without a call. A caller that waits for finishAc has to check
    // GetPool first, as PreloadPool does.
    if (GameObjectPool* existing = GetPool(poolName)) {
        existing->SetPoolLimit(initSize, maxSize, false);
        return existing;
    }
    // The callbacks below are kept by the pool and can fire frames later, so they hold a handle
    // and do nothing once the manager is gone.
    engine::Handle<ObjectPoolManager> self(this);
    auto pool = std::make_shared<GameObjectPool>(
        poolName, resPath, initSize, maxSize, PoolRootObject(), isRestoreLayer,
        [self, checkTime, finishAc = std::move(finishAc)](GameObjectPool& filled) {
            // A synchronous fill gets here before Create has registered the pool, so GetPool does
            // not find it yet under a new name. That is why the pool is passed along by reference.
            if (ObjectPoolManager* manager = self.Get()) manager->OnPoolFilled(filled, checkTime, finishAc);
        },
        isAsync);
    // A load that failed during construction ends here: the pool was never registered, and
    // dropping the last reference frees it. Later failures of an asynchronous load go through the
    // action set below.
    if (!pool->loadError().empty()) {
        engine::EngineLog::Error("ObjectPoolManager: no pool " + poolName + ": " + pool->loadError());
        return nullptr;
    }
    pool->SetLoadFailedAction([self](GameObjectPool& failed) {
        if (ObjectPoolManager* manager = self.Get()) manager->OnPoolFailed(failed);
    });
    m_GameObjectPools[poolName] = pool;
    return pool.get();
}

void ObjectPoolManager::OnPoolFilled(GameObjectPool& pool, float checkTime,
                                     const GameObjectPool::FinishAction& finishAc) {
    engine::Handle<ObjectPoolManager> self(this);
    // The report callbacks are attached after filling, so the manager gets no check events from a
    // half-filled pool.
    pool.SetPoolCallback(
        [self](bool isCheck, const std::string& name, float time) {
            if (ObjectPoolManager* m = self.Get()) m->OnInactiveEvent(isCheck, name, time);
        },
        [self](bool isCheck, const std::string& name, float time) {
            if (ObjectPoolManager* m = self.Get()) m->OnActiveEvent(isCheck, name, time);
        },
        [self](const std::string& name) {
            if (ObjectPoolManager* m = self.Get()) m->OnDestroyPoolEvent(name);
        },
        checkTime);
    // Nothing could be reported before the callbacks were set, so the pool is asked for its state
    // once now; otherwise a pool that is never used after filling would wait for its first
    // hand-out or return. finishAc comes last and sees a fully connected pool.
    pool.CheckInactiveActionCondition();
    pool.CheckActiveActionCondition();
    if (finishAc) finishAc(pool);
}

// A pool whose template failed to load leaves the registry at the end of the frame (it is still running
// its completion now), so a later creation under its name tries again.
void ObjectPoolManager::OnPoolFailed(GameObjectPool& pool) {
    engine::EngineLog::Error("ObjectPoolManager: no pool " + pool.name() + ": " + pool.loadError());
    engine::Handle<ObjectPoolManager> self(this);
    // The name is copied and the pool held by handle, because the pool may be destroyed before the
    // frame ends.
    engine().AtEndOfFrame([self, name = pool.name(), failed = engine::Handle<GameObjectPool>(&pool)] {
        ObjectPoolManager* manager = self.Get();
        if (!manager) return;
        // The name alone is not enough: if the failed pool was destroyed and another created under
        // the same name within this frame, the handles differ and the new pool stays.
        const auto it = manager->m_GameObjectPools.find(name);
        if (it != manager->m_GameObjectPools.end() &&
            engine::Handle<GameObjectPool>(it->second.get()) == failed)
            manager->Unregister(name);
    });
}

GameObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) const {
    const auto it = m_GameObjectPools.find(poolName);
    return it == m_GameObjectPools.end() ? nullptr : it->second.get();
}

GameObjectPool* ObjectPoolManager::PoolOf(const engine::Node* go) const {
    if (!go) return nullptr;
    // A linear search that asks the pools in name order, so its cost grows with the number of
    // pools; prefer the lookup by name where the name is known.
    for (const auto& [name, pool] : m_GameObjectPools)
        if (pool->IsInUse(go) || pool->IsIdle(go)) return pool.get();
    return nullptr;
}

std::vector<std::string> ObjectPoolManager::PoolNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_GameObjectPools) names.push_back(entry.first);
    return names;
}

// ------------------------------------------------------------------------------------ objects

engine::Node* ObjectPoolManager::GetObject(const std::string& poolName) {
    GameObjectPool* pool = GetPool(poolName);
    if (!pool) {
        engine::EngineLog::Warning("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::Node* go = pool->NextAvailableObject();
    if (!go)
        engine::EngineLog::Warning("No object available in pool. Consider setting fixedSize to false.: " +
                                   poolName);
    return go;
}

engine::Node* ObjectPoolManager::GetObject(const std::string& poolName, const std::string& resPath,
                                           int32_t initSize, float checkTime, bool isRestoreLayer) {
    // The creation arguments count only when the pool is missing; an existing pool keeps its
    // sizes. If creation fails, GetObject below finds no pool, warns and returns null.
    if (!GetPool(poolName) && !resPath.empty())
        CreatePool(poolName, resPath, checkTime, isRestoreLayer, initSize, kAutoCreateMaxSize);
    return GetObject(poolName);
}

void ObjectPoolManager::GetObjectAsync(ObjectAction action, const std::string& poolName,
                                       const std::string& resPath, int32_t initSize, float checkTime,
                                       bool isRestoreLayer) {
    GameObjectPool* pool = GetPool(poolName);
    // CreatePool fills before it returns, so the wait further down concerns pools begun earlier by
    // CreatePoolAsync.
    if (!pool && !resPath.empty())
        pool = CreatePool(poolName, resPath, checkTime, isRestoreLayer, initSize, kAutoCreateMaxSize);
    if (!pool) {
        engine::EngineLog::Warning("pool == null, poolName = " + poolName);
        if (action) action(nullptr);
        return;
    }
    // Shared by the immediate and the delayed path. By the time it runs the pool may be destroyed
    // or its load may have failed; the action is still called then, with null.
    auto step = [action = std::move(action), target = engine::Handle<GameObjectPool>(pool)] {
        GameObjectPool* p = target.Get();
        engine::Node* go = p && p->PoolIsReady() ? p->NextAvailableObject() : nullptr;
        if (action) action(go);
    };
    // When the pool refuses the action, nothing would call it later, so the step runs at once and
    // passes null if the pool is still not ready.
    if (pool->PoolIsReady() || !pool->AddAssetCompletedAction(step)) step();
}

bool ObjectPoolManager::Release(const std::string& poolName, engine::Node* go, bool isNormalize) {
    GameObjectPool* pool = GetPool(poolName);
    if (!pool) {
        engine::EngineLog::Warning("No pool available with name: " + poolName);
        return false;
    }
    return pool->ReturnObjectToPool(pool->name(), go, isNormalize);  // found by that name
}

void ObjectPoolManager::ReturnAllActiveGO(const std::string& poolName) {
    if (GameObjectPool* pool = GetPool(poolName)) pool->ReturnAllActiveGO(poolName);
}

// ------------------------------------------------------------------------------------ destruction and sizes

void ObjectPoolManager::Unregister(const std::string& poolName) {
    const auto it = m_GameObjectPools.find(poolName);
    if (it == m_GameObjectPools.end()) return;
    // Taken out of the map before teardown, so that lookups made while the pool destroys its
    // objects no longer find it. The reference held here keeps the pool alive, and with it a
    // poolName that refers to the pool's own string. poolName must not refer to the map's key,
    // which the erase destroys.
    std::shared_ptr<GameObjectPool> pool = std::move(it->second);
    m_GameObjectPools.erase(it);
    StopChecks(poolName);
    pool->DestroyObject(poolName);
    // The pool may be the caller (its check step reported it empty): it is freed at the end of the frame.
    engine().AtEndOfFrame([pool = std::move(pool)] {});
}

bool ObjectPoolManager::DestroyObject(const std::string& poolName) {
    if (!GetPool(poolName)) {
        engine::EngineLog::Warning("No pool available with name: " + poolName);
        return false;
    }
    Unregister(poolName);
    return true;
}

void ObjectPoolManager::DestroyAllObject() {
    // Works on a copy of the names, since Unregister erases from the map.
    for (const std::string& name : PoolNames()) Unregister(name);
    // Unregister has ended the checks of registered pools; this removes records left under names
    // that have no pool.
    for (auto* records : {&m_PoolInactiveCheck, &m_PoolActiveCheck}) {
        for (const auto& entry : *records) StopRoutine(entry.second.routine);
        records->clear();
    }
}

// For example "Fx" destroys "FxHit" and "HitFx" but not "fxHit". An empty key is contained in
// every name and destroys all pools.
void ObjectPoolManager::FuzzyDestroyPools(const std::string& key) {
    std::vector<std::string> names;
    for (const auto& entry : m_GameObjectPools)
        if (entry.first.find(key) != std::string::npos) names.push_back(entry.first);
    for (const std::string& name : names) DestroyObject(name);
}

void ObjectPoolManager::UpdateObjectPoolSize() {
    // Empty pools are collected first and destroyed after the loop, because DestroyObject would
    // erase the entry the loop stands on.
    std::vector<std::string> empty;
    for (const auto& [name, pool] : m_GameObjectPools) {
        pool->UpdatePoolSize(name);
        if (pool->GetPoolCurAllSize() <= 0) empty.push_back(name);
    }
    for (const std::string& name : empty) DestroyObject(name);
}

void ObjectPoolManager::SetPoolLimit(const std::string& poolName, int32_t count, int32_t maxCount) {
    if (GameObjectPool* pool = GetPool(poolName)) pool->SetPoolLimit(count, maxCount, false);
}

// Returns the configured init size, not a count of objects; GetPoolCurSize gives the number
// available now.
int32_t ObjectPoolManager::GetPoolSize(const std::string& poolName) const {
    const GameObjectPool* pool = GetPool(poolName);
    return pool ? pool->GetPoolInitSize() : 0;
}

int32_t ObjectPoolManager::GetPoolCurSize(const std::string& poolName) const {
    const GameObjectPool* pool = GetPool(poolName);
    return pool ? pool->GetPoolAvailableSize() : 0;
}

int32_t ObjectPoolManager::GetPoolMaxSize(const std::string& poolName) const {
    const GameObjectPool* pool = GetPool(poolName);
    return pool ? pool->GetPoolMaxSize() : 0;
}

// ------------------------------------------------------------------------------------ timed checks

void ObjectPoolManager::OnInactiveEvent(bool isCheck, const std::string& poolName, float checkTime) {
    OnCheckEvent(CheckKind::Inactive, isCheck, poolName, checkTime);
}

void ObjectPoolManager::OnActiveEvent(bool isCheck, const std::string& poolName, float checkTime) {
    OnCheckEvent(CheckKind::Active, isCheck, poolName, checkTime);
}

void ObjectPoolManager::OnDestroyPoolEvent(const std::string& poolName) {
    DestroyObject(poolName);
}

void ObjectPoolManager::OnCheckEvent(CheckKind kind, bool isCheck, const std::string& poolName,
                                     float checkTime) {
    CheckRecords& records = Records(kind);
    const auto it = records.find(poolName);
    if (isCheck) {
        if (it != records.end()) {
            // A check already running keeps its due time. If repeated reports moved it, a pool
            // reporting more often than checkTime would never be checked.
            if (!it->second.stopped) return;
            it->second.stopped = false;  // revived: a new check with its full delay
            // The sleeping routine is not woken; it reads the new due time when it wakes. With
            // checkTime 10, started at 0, stopped at 4 and started again at 6, due becomes 16: the
            // routine wakes at 10, finds 6 seconds left and sleeps again.
            it->second.due = engine::Time::time() + checkTime;
            return;
        }
        // The serial tells this record from a later one under the same name, so a routine left
        // over from a destroyed pool cannot act on its successor's record.
        const uint64_t serial = m_nextCheckSerial++;
        // Stored before the routine starts, because RunCheck ends at once when it finds no record.
        // The routine id is not known yet and is filled in below, after a fresh lookup, as the
        // routine may already have removed the record.
        records[poolName] = RunningCheck{0, serial, engine::Time::time() + checkTime, false};
        const engine::RoutineId id = StartRoutine(RunCheck(kind, poolName, serial));
        if (auto started = records.find(poolName);
            started != records.end() && started->second.serial == serial)
            started->second.routine = id;
    } else if (it != records.end()) {
        // Only marked; the routine removes the record when it next comes due, unless a start
        // revives it first.
        it->second.stopped = true;
    }
}

// One pool's check: waits until its due time (game time), runs the pool's step, and goes on while the
// step asks for it. It ends, removing its record, when it was stopped or its pool is gone; it ends
// without touching the records when they no longer name it (replaced).
engine::Routine ObjectPoolManager::RunCheck(CheckKind kind, std::string poolName, uint64_t serial) {
    // Yields this routine's own record, or null once it was erased or replaced. poolName is a
    // by-value parameter because the routine outlives the caller's string.
    auto record = [this, kind, &poolName, serial]() -> RunningCheck* {
        const auto it = Records(kind).find(poolName);
        return it != Records(kind).end() && it->second.serial == serial ? &it->second : nullptr;
    };
    while (RunningCheck* check = record()) {
        if (const double wait = check->due - engine::Time::time(); wait > 0) {
            co_await engine::WaitForSeconds(wait);
            // Back to the loop head rather than on to the step: during the wait the record may
            // have been erased or its due time moved.
            continue;
        }
        const auto found = m_GameObjectPools.find(poolName);
        if (check->stopped || found == m_GameObjectPools.end()) {
            Records(kind).erase(poolName);
            co_return;
        }
        const std::shared_ptr<GameObjectPool> pool = found->second;  // the step may unregister it
        float next = 0;
        const bool again =
            kind == CheckKind::Inactive ? pool->OnCheckInactiveGO(next) : pool->OnCheckActiveGO(next);
        // The old pointer may dangle here, since the step can report the pool empty and so have it
        // unregistered together with this record.
        check = record();
        if (!check) co_return;
        if (!again || check->stopped) {
            Records(kind).erase(poolName);
            co_return;
        }
        // Counted from now, not from the old due time, so a late frame is not followed by catch-up
        // steps: due at 10, run at 10.5 with next 5 gives 15.5. A step that asks to go on must set
        // next above 0, or the loop repeats without suspending.
        check->due = engine::Time::time() + next;
    }
}

void ObjectPoolManager::StopChecks(const std::string& poolName) {
    for (auto* records : {&m_PoolInactiveCheck, &m_PoolActiveCheck}) {
        if (const auto it = records->find(poolName); it != records->end()) {
            StopRoutine(it->second.routine);
            records->erase(it);
        }
    }
}

// ------------------------------------------------------------------------------------ preloading

void ObjectPoolManager::PreloadPool(const std::string& preloadKey,
                                    const std::vector<PoolPreloadEntry>* preloadTable,
                                    PreloadFinish finishFunc) {
    if (!preloadTable || preloadKey.empty()) {
        if (finishFunc) finishFunc(false);
        return;
    }
    StopPreloadWatcher();
    if (finishFunc) m_PreloadFinishFuncs[preloadKey].push_back(std::move(finishFunc));
    // Keeps the pending names when an earlier call with this key still waits; both calls then
    // finish together.
    m_CreatingPoolNames.try_emplace(preloadKey);
    engine::Handle<ObjectPoolManager> self(this);
    auto done = [self, preloadKey](const std::string& name) {
        ObjectPoolManager* manager = self.Get();
        if (!manager) return;
        if (auto it = manager->m_CreatingPoolNames.find(preloadKey); it != manager->m_CreatingPoolNames.end())
            std::erase(it->second, name);
    };
    for (const PoolPreloadEntry& entry : *preloadTable) {
        if (GetPool(entry.poolName)) continue;
        auto& pending = m_CreatingPoolNames[preloadKey];
        // The name must be listed before CreatePool, which calls done while it runs. Added
        // afterwards, it would never be removed and the key would wait forever.
        if (std::find(pending.begin(), pending.end(), entry.poolName) == pending.end())
            pending.push_back(entry.poolName);
        const float checkTime = entry.checkTime == 0 ? GameObjectPool::kDefaultCheckTime : entry.checkTime;
        GameObjectPool* pool =
            CreatePool(entry.poolName, entry.poolPath, checkTime, entry.isRestoreLayer, entry.initSize,
                       entry.maxSize, [done, name = entry.poolName](GameObjectPool&) { done(name); });
        if (!pool) {
            // A failed pool is still taken off the list, so the key completes and its finish
            // functions receive false instead of waiting.
            m_preloadFailed[preloadKey] = true;
            done(entry.poolName);
        }
    }
    // The key's finish functions are called whenever its list is complete, also those of earlier calls.
    if (const auto it = m_CreatingPoolNames.find(preloadKey);
        it != m_CreatingPoolNames.end() && it->second.empty()) {
        // Reached within the call when every listed pool existed, was filled or failed, so
        // finishFunc can run before PreloadPool returns. The entry goes first, so a finish
        // function may request the same key again.
        m_CreatingPoolNames.erase(it);
        FinishPreload(preloadKey);
    }
    if (!m_CreatingPoolNames.empty()) StartPreloadWatcher();
}

void ObjectPoolManager::FinishPreload(const std::string& preloadKey) {
    const bool ok = !m_preloadFailed.contains(preloadKey);
    m_preloadFailed.erase(preloadKey);
    const auto it = m_PreloadFinishFuncs.find(preloadKey);
    if (it == m_PreloadFinishFuncs.end()) return;
    // Moved out and erased before the calls: a finish function may call PreloadPool with this key,
    // which would otherwise grow the vector being walked. The failure mark is cleared earlier for
    // the same reason, so a new request starts fresh.
    std::vector<PreloadFinish> funcs = std::move(it->second);
    m_PreloadFinishFuncs.erase(it);
    for (auto& func : funcs) func(ok);
}

void ObjectPoolManager::StartPreloadWatcher() {
    if (m_PreloadCheckCO == 0) m_PreloadCheckCO = StartRoutine(WatchPreloads());
}

void ObjectPoolManager::StopPreloadWatcher() {
    if (m_PreloadCheckCO == 0) return;
    StopRoutine(m_PreloadCheckCO);
    m_PreloadCheckCO = 0;
}

// Once per frame: finishes the first key whose pools are all created; ends when no key waits.
engine::Routine ObjectPoolManager::WatchPreloads() {
    while (true) {
        co_await engine::NextFrame();
        if (m_CreatingPoolNames.empty()) {
            // Cleared before ending, so that StartPreloadWatcher can start a new routine later.
            m_PreloadCheckCO = 0;
            co_return;
        }
        const auto ready = std::find_if(m_CreatingPoolNames.begin(), m_CreatingPoolNames.end(),
                                        [](const auto& entry) { return entry.second.empty(); });
        if (ready != m_CreatingPoolNames.end()) {
            // Copied because the erase destroys the key. One key is finished per frame, so three
            // ready keys take three frames.
            const std::string key = ready->first;
            m_CreatingPoolNames.erase(ready);
            FinishPreload(key);
        }
    }
}

// ------------------------------------------------------------------------------------ typed pools

std::string ObjectPoolManager::SimpleTypeName(const std::type_info& type) {
    int status = 0;
    // The returned buffer is allocated with malloc and has to be freed here; freeing null after a
    // failure is harmless, and the raw type name is used then.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    const size_t templateStart = name.find('<');
    // Searching backwards from the first '<' leaves scopes inside template arguments alone:
    // "a::Box<b::C>" gives "Box<b::C>". Types of the same simple name in different namespaces
    // share one key.
    const size_t scope = name.rfind("::", templateStart);
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// ------------------------------------------------------------------------------------ lifetime

// The pools give their templates back; their objects live under this node and go with it.
void ObjectPoolManager::OnDestroy() {
    // Routines stop first, so no check or watcher resumes on the records and pools cleared below.
    StopAllRoutines();
    m_PoolInactiveCheck.clear();
    m_PoolActiveCheck.clear();
    m_PreloadCheckCO = 0;
    m_GameObjectPools.clear();
}

}  // namespace host
