/*
 * Keeps one record per battle pool, builds pools from those records, and passes instances between
 * the battle scripts and the ObjectPoolManager. CreateAllBattlePool sets a counter from the
 * records, and CountDown lowers it, either directly or from a pool's completion callback. A
 * request for an instance waits in a map under its own number until Deliver takes it out.
 * Callbacks given to the pools hold an engine handle and test it before use, and a generation
 * number tells late counts from current ones.
 */
#include "battle/battle_object_manager.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "engine/skeleton_animation.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "resources/game_object_pool.h"
#include "resources/object_pool_manager.h"

namespace host {
namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";

// Takes 64 bits so that callers can add or double first and clamp afterwards: 2 * 2000000000 + 5
// comes back as 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::string BattleObjectManager::NormalizeTemplatePath(const std::string& path) {
    if (path.empty()) return path;
    std::string normalized = path;
    if (normalized.find(kResourceRoot) == std::string::npos) normalized.insert(0, kResourceRoot);
    if (normalized.find(kTemplateSuffix) == std::string::npos) normalized.append(kTemplateSuffix);
    return normalized;
}

void BattleObjectManager::Start() {
    // Fills the handle early, which matters to LoadingPoolNames: it reads the handle directly and
    // never fetches the manager itself.
    objectPoolManager();
}

ObjectPoolManager* BattleObjectManager::objectPoolManager() {
    if (!m_objectPoolManager)
        m_objectPoolManager = AppFacade::Instance().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    return m_objectPoolManager.Get();
}

// ------------------------------------------------------------------------------------ records

const BattlePrefabResInfo* BattleObjectManager::FindRecord(const std::string& poolName) const {
    // The pointer aims into the vector, so a later AddRecord can leave it dangling. The index
    // knows the name a record had when it was added; renaming the shared record afterwards does
    // not move its entry.
    const auto it = m_recordIndex.find(poolName);
    return it == m_recordIndex.end() ? nullptr : &m_PrefabResInfoDic[it->second];
}

void BattleObjectManager::AddRecord(BattlePrefabResInfo info) {
    // The size before the push is the new record's position (3 when three are stored), so the
    // index entry has to be made first.
    m_recordIndex.emplace(info->_modeName, m_PrefabResInfoDic.size());
    m_PrefabResInfoDic.push_back(std::move(info));
}

void BattleObjectManager::AddBattlePreloadData(const BattlePrefabResInfo& info) {
    const BattlePrefabResInfo* stored = FindRecord(info->_modeName);
    if (!stored) return AddRecord(info);
    // These are the shared fields, so the merge writes into the script's object. A stored count 2
    // and maximum 4 merged with 3 and 5 give 5 and 13.
    BattlePrefabResFields& r = stored->fields();
    r._count = Saturate(int64_t{r._count} + info->_count);
    // The stored maximum is doubled before the new one is added; saturating keeps records that survive
    // many battles from overflowing.
    r._maxCount = Saturate(2 * int64_t{r._maxCount} + info->_maxCount);
    // The count is lifted to 0 first, so the next line also brings a negative maximum up to at
    // least 0.
    if (r._count < 0) r._count = 0;
    if (r._maxCount < r._count) r._maxCount = r._count;
}

// ------------------------------------------------------------------------------------ pools

void BattleObjectManager::GetBattlePoolObject(ObjectDelivery callFunc, const std::string& poolName,
                                              const std::string& path, int32_t initSize, float checkTime) {
    const std::string normalized = NormalizeTemplatePath(path);
    const uint64_t delivery = m_nextDelivery++;
    // Stored before the pool is asked, because the instance may come during the call, and Deliver
    // treats a number missing from the map as dropped.
    m_pendingDeliveries.emplace(delivery, std::move(callFunc));
    if (ObjectPoolManager* pools = objectPoolManager()) {
        engine::Handle<BattleObjectManager> self(this);
        pools->GetObjectAsync(
            [self, delivery, poolName](engine::Node* go) {
                if (BattleObjectManager* manager = self.Get()) manager->Deliver(delivery, poolName, go);
            },
            poolName, normalized, initSize, checkTime, false);
    } else {
        Deliver(delivery, poolName, nullptr);
    }
    // The record, with both counts 0, brings this pool into the loops over the records, so
    // DestroyAllBattleObjectToPool returns its instances too.
    if (!FindRecord(poolName)) {
        BattlePrefabResInfo info;
        info->_modeName = poolName;
        info->_modePath = normalized;
        AddRecord(std::move(info));
    }
}

void BattleObjectManager::Deliver(uint64_t delivery, const std::string& poolName, engine::Node* go) {
    const auto it = m_pendingDeliveries.find(delivery);
    if (it == m_pendingDeliveries.end()) {
        // Dropped at the end of a battle: nobody waits for the instance any more.
        if (go) ReturnBattleObjectToPool(poolName, go, false);
        return;
    }
    // Moved out and erased before the call, so a callback that requests another object or drops
    // all deliveries cannot disturb the entry being used.
    ObjectDelivery callFunc = std::move(it->second);
    m_pendingDeliveries.erase(it);
    if (callFunc) callFunc(go);
}

void BattleObjectManager::DropPendingDeliveries() {
    m_pendingDeliveries.clear();
    ++m_countGeneration;
}

void BattleObjectManager::CreateBattlePool(const std::string& poolName, int32_t /*initSize*/, int32_t maxSize,
                                           const std::string& resPath) {
    ObjectPoolManager* pools = objectPoolManager();
    GameObjectPool* pool = pools ? pools->GetPool(poolName) : nullptr;
    if (!pool && pools) pool = pools->CreatePool(poolName, resPath, kBattlePoolCheckTime, false, 0, maxSize);
    // A true result from AddAssetCompletedAction leaves the count to the callback. A ready pool, a
    // refused callback or no pool at all falls through to the count below, so the loading does not
    // wait on it.
    if (pool && !pool->PoolIsReady()) {
        engine::Handle<BattleObjectManager> self(this);
        const uint64_t generation = m_countGeneration;
        if (pool->AddAssetCompletedAction([self, generation] {
                if (BattleObjectManager* manager = self.Get()) manager->CountDown(generation);
            }))
            return;
    }
    CountDown(m_countGeneration);
}

// A callback registered under generation 2 does nothing once CreateAllBattlePool or
// DropPendingDeliveries has moved the number to 3.
void BattleObjectManager::CountDown(uint64_t generation) {
    if (generation != m_countGeneration) return;  // a pool of an earlier loading
    if (_loadingCount > 0) --_loadingCount;
}

void BattleObjectManager::CreateAllBattlePool() {
    // The new generation and the full counter must be in place before the loop, since ready pools
    // count down inside it: with three records and one ready pool, the counter leaves the loop at
    // 2.
    ++m_countGeneration;
    _loadingCount = static_cast<int32_t>(m_PrefabResInfoDic.size());
    // A record added by a pool's completion must not be visited by this loop.
    const std::vector<BattlePrefabResInfo> records = m_PrefabResInfoDic;
    for (const BattlePrefabResInfo& r : records)
        CreateBattlePool(r->_modeName, 0, r->_maxCount, r->_modePath);
}

std::vector<std::string> BattleObjectManager::LoadingPoolNames() const {
    std::vector<std::string> names;
    const ObjectPoolManager* pools = m_objectPoolManager.Get();
    for (const BattlePrefabResInfo& r : m_PrefabResInfoDic) {
        const GameObjectPool* pool = pools ? pools->GetPool(r->_modeName) : nullptr;
        // A pool with a load error is left out: it is not ready, but its load has ended.
        if (pool && !pool->PoolIsReady() && pool->loadError().empty()) names.push_back(r->_modeName);
    }
    return names;
}

// ------------------------------------------------------------------------------------ return and destroy

bool BattleObjectManager::ReturnBattleObjectToPool(const std::string& poolName, engine::Node* obj,
                                                   bool isNormalize) {
    std::string name = poolName;
    // Cuts at the last suffix and drops whatever follows it: "Hero(Clone)7" gives "Hero", and
    // "Hero(Clone)(Clone)" gives "Hero(Clone)". The test for a position above 0 keeps the name
    // from becoming empty.
    if (const size_t at = name.rfind(kCloneSuffix); at != std::string::npos && at > 0) name.resize(at);
    ObjectPoolManager* pools = objectPoolManager();
    return pools && pools->Release(name, obj, isNormalize);
}

bool BattleObjectManager::DestroyBattleObjectToPool(const std::string& poolName) {
    ObjectPoolManager* pools = objectPoolManager();
    return pools && pools->DestroyObject(poolName);
}

void BattleObjectManager::ReturnBattlePoolActiveGO(const std::string& poolName) {
    if (ObjectPoolManager* pools = objectPoolManager()) pools->ReturnAllActiveGO(poolName);
}

void BattleObjectManager::DestroyAllBattleObjectToPool() {
    // Runs before the clearing because the records supply the pool names. The index holds
    // positions in the vector, so the two are cleared together.
    for (const BattlePrefabResInfo& r : m_PrefabResInfoDic) ReturnBattlePoolActiveGO(r->_modeName);
    m_PrefabResInfoDic.clear();
    m_recordIndex.clear();
    _loadingCount = 0;
    DropPendingDeliveries();
}

// ------------------------------------------------------------------------------------ battle objects

void BattleObjectManager::SetSkeletonSkin(engine::Node* obj, const std::string& skinName) {
    if (!obj) return;
    if (auto* skeleton = obj->GetComponent<engine::SkeletonAnimation>(); skeleton && skeleton->skeleton())
        skeleton->SetSkin(skinName);
    if (auto* renderer = obj->GetComponent<engine::Renderer>()) renderer->sortingOrder = 1;
}

void BattleObjectManager::ClearAllChild(engine::Node* go) {
    if (!go) return;
    // Testing before the decrement visits 2, 1, 0 for three children and stops at once for none,
    // without wrapping the unsigned index. Going backwards keeps the remaining positions valid
    // even if a child leaves the list when destroyed.
    for (size_t i = go->children().size(); i-- > 0;) engine().Destroy(go->children()[i].get());
}

bool BattleObjectManager::CheckSkillLuaExists(int32_t skillId) const {
    const std::string path =
        engine::Application::dataPath() + std::string(kSkillScriptFolder) + std::to_string(skillId) + ".lua";
    // With the error code the check does not throw on a file system error; a missing file or an
    // unreadable path gives false. Skill 1001 looks for "1001.lua" in the script folder below the
    // data path.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace host
