#pragma once
// BattleObjectManager ("BattleObjectManager"): the battle scripts' front-end to the object pools.
//
// During battle loading the scripts register one record per template the battle needs; CreateAllBattlePool
// makes or reuses one pool per record and counts the pools whose template is still loading, so that the
// battle entry sequence can wait for them. During the battle the scripts take instances from these pools
// and give them back through the manager; DestroyAllBattleObjectToPool, the end of a battle, returns every
// instance in use, forgets the records and drops the deliveries still waiting for a pool.
//
// Mended against overflow and stale counts: a merged maximum saturates at the int32 range, the loading
// counter never goes below 0, and a pool that finishes loading after a later CreateAllBattlePool (or after
// the battle ended) no longer counts. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle/battle_prefab_res_info.h"
#include "engine/component.h"
#include "engine/node.h"
#include "engine/object.h"

namespace host {

class ObjectPoolManager;

class BattleObjectManager : public engine::Component {
  public:
    // Receives the instance (null when none came); called at most once.
    using ObjectDelivery = std::function<void(engine::Node* go)>;

    static constexpr std::string_view kResourceRoot = "Assets/ResSource/";
    static constexpr std::string_view kTemplateSuffix = ".prefab";
    static constexpr std::string_view kSkillScriptFolder = "/Code/LuaFramework/Lua/SkillEffect/";
    static constexpr float kBattlePoolCheckTime = 10;

    // "Hero/1001" -> "Assets/ResSource/Hero/1001.prefab"; a part already present anywhere is not added
    // again, and an empty path stays empty.
    static std::string NormalizeTemplatePath(const std::string& path);

    void Start() override;

    // Stores `info` itself under its name, or merges it into the stored record: counts add, the stored
    // maximum doubles and adds the new one (saturating), then count >= 0 and maximum >= count.
    void AddBattlePreloadData(const BattlePrefabResInfo& info);
    // Asks the pool manager for an instance of `poolName` (creating the pool from the normalised `path`
    // when missing) and hands it to `callFunc` now or when the pool's template has loaded; then registers
    // an empty record for the pool unless one exists.
    void GetBattlePoolObject(ObjectDelivery callFunc, const std::string& poolName, const std::string& path,
                             int32_t initSize, float checkTime);
    // Takes or creates the pool (initial size 0, `initSize` ignored) and counts it down once: now, or
    // when its template load ends.
    void CreateBattlePool(const std::string& poolName, int32_t initSize, int32_t maxSize,
                          const std::string& resPath);
    // Sets the counter to the number of records and runs CreateBattlePool for each, in order.
    void CreateAllBattlePool();
    bool BattlePoolIsCompleted() const { return _loadingCount <= 0; }
    int32_t loadingCount() const { return _loadingCount; }
    // Names of the records whose pool is still loading its template, in record order.
    std::vector<std::string> LoadingPoolNames() const;

    // "Hero1001(Clone)" returns to "Hero1001" (a "(Clone)" at position 0 is kept).
    bool ReturnBattleObjectToPool(const std::string& poolName, engine::Node* obj, bool isNormalize);
    bool DestroyBattleObjectToPool(const std::string& poolName);
    void ReturnBattlePoolActiveGO(const std::string& poolName);
    void DestroyAllBattleObjectToPool();
    // Drops the deliveries still waiting for a pool (their callbacks are released unheard) and makes
    // pending counts stale; an instance that arrives later for a dropped delivery goes back to its pool.
    void DropPendingDeliveries();
    size_t pendingDeliveryCount() const { return m_pendingDeliveries.size(); }

    // Switches the object's skeleton to `skinName` when its data has that skin; in every case the
    // object's renderer draws at sorting order 1.
    void SetSkeletonSkin(engine::Node* obj, const std::string& skinName);
    // Destroys every child of `go`, last first.
    void ClearAllChild(engine::Node* go);
    bool CheckSkillLuaExists(int32_t skillId) const;

    const std::vector<BattlePrefabResInfo>& records() const { return m_PrefabResInfoDic; }
    const BattlePrefabResInfo* FindRecord(const std::string& poolName) const;
    // The registered pool manager ("ObjectPoolManager"), taken when the manager starts or on first need.
    ObjectPoolManager* objectPoolManager();

  private:
    void CountDown(uint64_t generation);
    void Deliver(uint64_t delivery, const std::string& poolName, engine::Node* go);
    void AddRecord(BattlePrefabResInfo info);

    engine::Handle<ObjectPoolManager> m_objectPoolManager;
    std::vector<BattlePrefabResInfo> m_PrefabResInfoDic;  // in the order added
    std::unordered_map<std::string, size_t> m_recordIndex;
    int32_t _loadingCount = 0;
    uint64_t m_countGeneration = 1;  // counts of an earlier CreateAllBattlePool are stale
    std::map<uint64_t, ObjectDelivery> m_pendingDeliveries;
    uint64_t m_nextDelivery = 1;
};

}  // namespace host
