#pragma once
// ObjectPoolManager ("ObjectPoolManager"): the registry of the application's pools of scene objects by
// name, with the timed checks that trim idle pools and destroy empty ones, preloading of whole pool
// lists, and a small registry of typed pools of plain objects by type name.
//
// Pools live under one root node "ObjectPool" below the manager's node. Each pool reports its state
// after every hand-out and return: while nothing is in use and more objects are idle than its init
// size, an inactive check trims one idle object per interval (game time); while objects are in use, an
// active check purges one destroyed entry per interval; either one destroys the pool when it holds no
// object at all. Creation failures leave no pool registered; unknown names are warnings and read as
// 0, none or false. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "resources/game_object_pool.h"
#include "resources/object_pool.h"

namespace host {

// One entry of a preload list (the fields of a script's table).
struct PoolPreloadEntry {
    std::string poolName;
    std::string poolPath;
    float checkTime = 0;  // 0: the default interval
    bool isRestoreLayer = false;
    int32_t initSize = 0;
    int32_t maxSize = 0;
};

class ObjectPoolManager : public engine::Component {
  public:
    using ObjectAction = std::function<void(engine::Node* go)>;
    // Called once per preload request when its pools are created: true, or false when the request was
    // empty or a pool of it could not be created.
    using PreloadFinish = std::function<void(bool finished)>;

    static constexpr int32_t kAutoCreateMaxSize = 99;

    // The pool root, made on first use.
    engine::Node* PoolRootObject();

    // An existing pool of that name only has its sizes changed; a new one is filled before CreatePool
    // returns, or over frames by CreatePoolAsync (`finishAc` runs then). Null when the pool cannot be
    // created (logged).
    GameObjectPool* CreatePool(const std::string& poolName, const std::string& resPath, float checkTime,
                               bool isRestoreLayer, int32_t initSize, int32_t maxSize,
                               GameObjectPool::FinishAction finishAc = nullptr);
    GameObjectPool* CreatePoolAsync(const std::string& poolName, const std::string& resPath, float checkTime,
                                    bool isRestoreLayer, int32_t initSize, int32_t maxSize,
                                    GameObjectPool::FinishAction finishAc = nullptr);
    GameObjectPool* GetPool(const std::string& poolName) const;
    // The pool that holds `go` (in use or idle), or null.
    GameObjectPool* PoolOf(const engine::Node* go) const;

    engine::Node* GetObject(const std::string& poolName);
    // Creates the pool first (max size 99) when there is none and `resPath` is not empty.
    engine::Node* GetObject(const std::string& poolName, const std::string& resPath, int32_t initSize,
                            float checkTime, bool isRestoreLayer);
    // `action` receives the object (null when there is none), before returning when the pool is ready,
    // else when its load ends.
    void GetObjectAsync(ObjectAction action, const std::string& poolName, const std::string& resPath,
                        int32_t initSize, float checkTime, bool isRestoreLayer);
    bool Release(const std::string& poolName, engine::Node* go, bool isNormalize);
    void ReturnAllActiveGO(const std::string& poolName);

    // Destroys the pool's objects, gives its template back, ends its checks and unregisters it.
    bool DestroyObject(const std::string& poolName);
    void DestroyAllObject();
    // Destroys every pool whose name contains `key` (exact, case-sensitive).
    void FuzzyDestroyPools(const std::string& key);
    void UpdateObjectPoolSize();
    void SetPoolLimit(const std::string& poolName, int32_t count, int32_t maxCount);
    int32_t GetPoolSize(const std::string& poolName) const;
    int32_t GetPoolCurSize(const std::string& poolName) const;
    int32_t GetPoolMaxSize(const std::string& poolName) const;
    std::vector<std::string> PoolNames() const;

    // Creates the listed pools that do not exist; `finishFunc` is called once when all pools of the key
    // are created (those of earlier calls with the same key included).
    void PreloadPool(const std::string& preloadKey, const std::vector<PoolPreloadEntry>* preloadTable,
                     PreloadFinish finishFunc);

    void OnInactiveEvent(bool isCheck, const std::string& poolName, float checkTime);
    void OnActiveEvent(bool isCheck, const std::string& poolName, float checkTime);
    void OnDestroyPoolEvent(const std::string& poolName);
    bool HasInactiveCheck(const std::string& poolName) const {
        return Running(m_PoolInactiveCheck, poolName);
    }
    bool HasActiveCheck(const std::string& poolName) const { return Running(m_PoolActiveCheck, poolName); }

    // Typed pools of plain objects, by the element type's simple name.
    template <class T>
    LuaFramework::ObjectPool<T>* CreatePool(typename LuaFramework::ObjectPool<T>::Action actionOnGet,
                                            typename LuaFramework::ObjectPool<T>::Action actionOnRelease) {
        auto pool =
            std::make_unique<LuaFramework::ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
        auto* raw = pool.get();
        m_ObjectPools[SimpleTypeName(typeid(T))] = std::move(pool);
        return raw;
    }
    // Null when there is none, or the pool of that name holds another type.
    template <class T>
    LuaFramework::ObjectPool<T>* GetPool() const {
        const auto it = m_ObjectPools.find(SimpleTypeName(typeid(T)));
        return it == m_ObjectPools.end() ? nullptr
                                         : dynamic_cast<LuaFramework::ObjectPool<T>*>(it->second.get());
    }
    template <class T>
    T* Get() {
        auto* pool = GetPool<T>();
        return pool ? pool->Get() : nullptr;
    }
    template <class T>
    void Release(T* obj) {
        if (auto* pool = GetPool<T>()) pool->Release(obj);
    }
    // "Bullet" for a::b::Bullet.
    static std::string SimpleTypeName(const std::type_info& type);

    void OnDestroy() override;

  private:
    enum class CheckKind { Inactive, Active };
    // A check that is stopped keeps its routine until its wake time, so that the stop and start of every
    // hand-out and return do not make a routine each; a start before then revives it with a new due time.
    struct RunningCheck {
        engine::RoutineId routine = 0;
        uint64_t serial = 0;
        double due = 0;  // game time of the next step
        bool stopped = false;
    };
    using CheckRecords = std::map<std::string, RunningCheck>;
    static bool Running(const CheckRecords& records, const std::string& poolName) {
        const auto it = records.find(poolName);
        return it != records.end() && !it->second.stopped;
    }

    GameObjectPool* Create(const std::string& poolName, const std::string& resPath, float checkTime,
                           bool isRestoreLayer, int32_t initSize, int32_t maxSize,
                           GameObjectPool::FinishAction finishAc, bool isAsync);
    void OnPoolFilled(GameObjectPool& pool, float checkTime, const GameObjectPool::FinishAction& finishAc);
    void OnPoolFailed(GameObjectPool& pool);
    CheckRecords& Records(CheckKind kind) {
        return kind == CheckKind::Inactive ? m_PoolInactiveCheck : m_PoolActiveCheck;
    }
    void OnCheckEvent(CheckKind kind, bool isCheck, const std::string& poolName, float checkTime);
    engine::Routine RunCheck(CheckKind kind, std::string poolName, uint64_t serial);
    void StopChecks(const std::string& poolName);
    void Unregister(const std::string& poolName);

    void FinishPreload(const std::string& preloadKey);
    void StartPreloadWatcher();
    void StopPreloadWatcher();
    engine::Routine WatchPreloads();

    engine::Handle<engine::Node> m_PoolRootObject;
    std::map<std::string, std::unique_ptr<LuaFramework::ObjectPoolBase>> m_ObjectPools;
    std::map<std::string, std::shared_ptr<GameObjectPool>> m_GameObjectPools;
    CheckRecords m_PoolActiveCheck;
    CheckRecords m_PoolInactiveCheck;
    engine::RoutineId m_PreloadCheckCO = 0;
    std::map<std::string, std::vector<std::string>> m_CreatingPoolNames;
    std::map<std::string, std::vector<PreloadFinish>> m_PreloadFinishFuncs;
    std::map<std::string, bool> m_preloadFailed;  // per key: a pool of it could not be created
    uint64_t m_nextCheckSerial = 1;
};

}  // namespace host
