#pragma once
// The four containers of battle records with look-up by id: stages, bonds, tutorial steps and monster
// formations. Each holds a record list and the parallel list of ids; Get… sets the out pointer to the
// record of the id (null when there is none) and says whether it found one, in any order of ids.
// Add… appends unless the id is present (the first record stays). Out pointers stay valid until the
// next Add on the same container. Main thread (plain data; no locking).
#include <string>
#include <vector>

#include "battle/battle_records.h"
#include "battle/records_by_id.h"

namespace VODAdiv {

class SO_CheckPointData {
  public:
    SO_CheckPointData() = default;
    SO_CheckPointData(std::vector<int> ids, std::vector<CheckPointInfo> infos)
        : m_list(std::move(ids), std::move(infos)) {}
    bool GetCheckPoint(int id, const CheckPointInfo*& checkPointInfo) const;
    bool AddCheckPointInfo(int id, CheckPointInfo checkPointInfo);
    const std::vector<int>& _checkPointIDs() const { return m_list.ids(); }
    const std::vector<CheckPointInfo>& _checkPointInfos() const { return m_list.records(); }
    std::vector<std::string> Problems() const {
        return m_list.Problems("_checkPointIDs", "_checkPointInfos");
    }

  private:
    RecordsById<CheckPointInfo> m_list;
};

class SO_FetterData {
  public:
    SO_FetterData() = default;
    SO_FetterData(std::vector<int> ids, std::vector<FetterInfo> infos)
        : m_list(std::move(ids), std::move(infos)) {}
    bool GetFetterInfo(int id, const FetterInfo*& fetterinfo) const;
    bool AddFetterInfos(int id, FetterInfo fetterInfo);
    const std::vector<int>& _fetterIDs() const { return m_list.ids(); }
    const std::vector<FetterInfo>& _fetterInfos() const { return m_list.records(); }
    std::vector<std::string> Problems() const { return m_list.Problems("_fetterIDs", "_fetterInfos"); }

  private:
    RecordsById<FetterInfo> m_list;
};

class SO_GuideConfigData {
  public:
    SO_GuideConfigData() = default;
    SO_GuideConfigData(std::vector<int> ids, std::vector<GuideInfo> infos)
        : m_list(std::move(ids), std::move(infos)) {}
    bool GetGuideInfos(int id, const GuideInfo*& guideInfo) const;
    bool AddGuideInfos(int id, GuideInfo guideInfo);
    const std::vector<int>& _guideIDs() const { return m_list.ids(); }
    const std::vector<GuideInfo>& _guideInfos() const { return m_list.records(); }
    std::vector<std::string> Problems() const { return m_list.Problems("_guideIDs", "_guideInfos"); }

  private:
    RecordsById<GuideInfo> m_list;
};

class SO_MonsterFormation {
  public:
    SO_MonsterFormation() = default;
    SO_MonsterFormation(std::vector<int> ids, std::vector<MonsterFormations> formations)
        : m_list(std::move(ids), std::move(formations)) {}
    bool GetMonsterFormations(int id, const MonsterFormations*& monsterFormations) const;
    bool AddMonsterFormations(int id, MonsterFormations monsterFormations);
    const std::vector<int>& _formationIDs() const { return m_list.ids(); }
    const std::vector<MonsterFormations>& _monsterFormations() const { return m_list.records(); }
    std::vector<std::string> Problems() const {
        return m_list.Problems("_formationIDs", "_monsterFormations");
    }

  private:
    RecordsById<MonsterFormations> m_list;
};

}  // namespace VODAdiv
