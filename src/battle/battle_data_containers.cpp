/*
 * Passes the look-up and append calls of four record containers on to the RecordsById list each
 * one owns. The look-ups share one template, so a hit and a miss behave alike for each record
 * type; the appends take their record by value and move it on.
 */
#include "battle/battle_data_containers.h"

namespace VODAdiv {
namespace {

// Writes `out` on a miss too, so a pointer kept from an earlier look-up becomes null instead of
// still naming the old record.
template <class Record>
bool Get(const RecordsById<Record>& list, int id, const Record*& out) {
    out = list.Find(id);
    return out != nullptr;
}

}  // namespace

bool SO_CheckPointData::GetCheckPoint(int id, const CheckPointInfo*& checkPointInfo) const {
    return Get(m_list, id, checkPointInfo);
}
bool SO_CheckPointData::AddCheckPointInfo(int id, CheckPointInfo checkPointInfo) {
    return m_list.Add(id, std::move(checkPointInfo));
}

bool SO_FetterData::GetFetterInfo(int id, const FetterInfo*& fetterinfo) const {
    return Get(m_list, id, fetterinfo);
}
bool SO_FetterData::AddFetterInfos(int id, FetterInfo fetterInfo) {
    return m_list.Add(id, std::move(fetterInfo));
}

bool SO_GuideConfigData::GetGuideInfos(int id, const GuideInfo*& guideInfo) const {
    return Get(m_list, id, guideInfo);
}
bool SO_GuideConfigData::AddGuideInfos(int id, GuideInfo guideInfo) {
    return m_list.Add(id, std::move(guideInfo));
}

bool SO_MonsterFormation::GetMonsterFormations(int id, const MonsterFormations*& monsterFormations) const {
    return Get(m_list, id, monsterFormations);
}
bool SO_MonsterFormation::AddMonsterFormations(int id, MonsterFormations monsterFormations) {
    return m_list.Add(id, std::move(monsterFormations));
}

}  // namespace VODAdiv
