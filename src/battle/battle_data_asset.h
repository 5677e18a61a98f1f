#pragma once
// Battle records as engine data assets: a JSON object whose member "class" names the record class
// ("SO_SkillInfo", "SO_CheckPointData", ...) and whose other members are the class's fields by name
// (docs/battle-data-format.md). Absent members keep their defaults; a member of the wrong type refuses
// the asset. The containers' duplicate ids and lists of unequal length are reported, not refused: the
// reader logs them, and gamehost-pack refuses a content folder that has them (CheckBattleData).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_data_containers.h"
#include "battle/battle_records.h"

namespace engine {
class DataAsset;
}

namespace VODAdiv {

using BattleJson = nlohmann::ordered_json;

inline constexpr std::string_view kRecordClassKey = "class";

// The record class the asset names, or empty when it is not a battle record (no "class" member, or one
// that names no battle record class).
std::string BattleDataClassOf(const BattleJson& asset);

// Reads the asset as that record class. False with `error` naming the member at fault
// ("_damageEvents[1]._offset: expected [x, y, z]") or the class the asset holds instead.
bool ReadBattleData(const BattleJson& asset, SO_CheckPointData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_FetterData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_GuideConfigData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_MonsterFormation& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_UnitAttribute& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_SkillsData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_SequenceSkillsData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_SkillBuffData& out, std::string& error);
bool ReadBattleData(const BattleJson& asset, SO_SkillInfo& out, std::string& error);

// The timeline as JSON in the asset form, every field written (defaults included), "class" first; each
// event also carries its kind as "aniEventType". ReadBattleData reads it back.
BattleJson SkillInfoToJson(const SO_SkillInfo& skill);

// Every fault of a battle record asset: a member of the wrong type, duplicate ids, lists of unequal
// length. Empty for a sound record and for data assets that are not battle records.
std::vector<std::string> CheckBattleData(const BattleJson& asset);

// Reads a loaded data asset; each fault is written to the engine log at error level as
// "<asset name>: <fault>". False when the asset does not read (the record is then left as it was).
template <class Record>
bool LoadBattleData(const engine::DataAsset& asset, Record& out);

}  // namespace VODAdiv
