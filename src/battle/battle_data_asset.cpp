/*
 * Turns JSON assets into typed battle records, and skill records back into JSON. Reading first
 * compares the asset's class tag with the wanted type, then fills a fresh record: each member goes
 * through Field, which picks the ReadValue overload for the member's type and recurses into lists
 * and nested records while extending a path text. A wrong type throws FieldError, which Read
 * catches and turns into an error message. Checking and loading also ask the container classes for
 * their own list of problems; checking returns these, loading logs them.
 */
#include "battle/battle_data_asset.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "engine/bundle_objects.h"
#include "engine/engine_log.h"

namespace VODAdiv {
namespace {

using host::AniDamageEvent;
using host::AniEffectEvent;
using host::AniEvent;
using host::AnimatorEndEvent;
using host::AniProjectileEvent;
using host::AniShakeEvent;
using host::CameraCtlrEvent;
using host::CommonEvent;
using host::PlayAnimatorEvent;

// A member of the wrong type; the text is the member's path and what it should have been.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Does not return, so the code after a check may rely on the type it tested. A message looks like
// "_damageEvents[2].weight: expected an integer".
[[noreturn]] void Fail(const std::string& path, const char* expected) {
    throw FieldError(path + ": expected " + expected);
}

// ------------------------------------------------------------------------------------ plain values

void ReadValue(const BattleJson& j, const std::string& path, bool& out) {
    // Numbers are refused, so 0 and 1 do not stand for false and true.
    if (!j.is_boolean()) Fail(path, "true or false");
    out = j.get<bool>();
}

void ReadValue(const BattleJson& j, const std::string& path, int& out) {
    // A number written with a fraction part is accepted when that part is zero: 3.0 reads as 3,
    // while 3.5 is refused.
    const bool integral =
        j.is_number_integer() || (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>());
    if (!integral) Fail(path, "an integer");
    // A double holds every 32-bit integer exactly, so the range can be tested before the cast,
    // which would be undefined for a value that does not fit. 2147483647 passes and 2147483648 is
    // refused.
    const double value = j.get<double>();
    if (value < -2147483648.0 || value > 2147483647.0) Fail(path, "an integer of 32 bits");
    out = static_cast<int>(value);
}

void ReadValue(const BattleJson& j, const std::string& path, float& out) {
    // Integers are welcome here, so 2 reads as 2.0.
    if (!j.is_number()) Fail(path, "a number");
    out = j.get<float>();
}

void ReadValue(const BattleJson& j, const std::string& path, std::string& out) {
    if (!j.is_string()) Fail(path, "a string");
    out = j.get<std::string>();
}

template <class E>
requires std::is_enum_v<E>
void ReadValue(const BattleJson& j, const std::string& path, E& out) {
    // Goes through the int reader, so enums get the same whole-number and range checks. The number
    // is not compared with the enumerators: 55 becomes WeaponPoint for a bind point, and a number
    // without an enumerator is kept as it is.
    int value = 0;
    ReadValue(j, path, value);
    out = static_cast<E>(value);
}

template <size_t N>
std::array<float, N> ReadFloats(const BattleJson& j, const std::string& path, const char* expected) {
    // The length must match exactly; [1, 2] is refused where a Vector3 is wanted instead of
    // getting a zero z.
    if (!j.is_array() || j.size() != N) Fail(path, expected);
    std::array<float, N> values{};
    for (size_t i = 0; i < N; ++i) {
        // Reports the path of the whole vector and its expected shape, not the index of the bad
        // element.
        if (!j[i].is_number()) Fail(path, expected);
        values[i] = j[i].get<float>();
    }
    return values;
}

void ReadValue(const BattleJson& j, const std::string& path, engine::Vector2& out) {
    const auto v = ReadFloats<2>(j, path, "[x, y]");
    out = {v[0], v[1]};
}

void ReadValue(const BattleJson& j, const std::string& path, engine::Vector3& out) {
    const auto v = ReadFloats<3>(j, path, "[x, y, z]");
    out = {v[0], v[1], v[2]};
}

// ------------------------------------------------------------------------- records (declared first)

void ReadValue(const BattleJson& j, const std::string& path, CheckPointInfo& out);
// These declarations must come before the list and member templates below. An unqualified call in
// a template finds ordinary names only where the template is defined, and argument-dependent
// lookup does not reach into this unnamed namespace, so a record declared later would not be
// found.
void ReadValue(const BattleJson& j, const std::string& path, FetterInfo& out);
void ReadValue(const BattleJson& j, const std::string& path, GuideConfigData& out);
void ReadValue(const BattleJson& j, const std::string& path, GuideInfo& out);
void ReadValue(const BattleJson& j, const std::string& path, MonsterFormation& out);
void ReadValue(const BattleJson& j, const std::string& path, MonsterFormations& out);
void ReadValue(const BattleJson& j, const std::string& path, AniEffectEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, AniProjectileEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, AniDamageEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, AniShakeEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, CameraCtlrEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, PlayAnimatorEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, CommonEvent& out);
void ReadValue(const BattleJson& j, const std::string& path, AnimatorEndEvent& out);

template <class T>
void ReadValue(const BattleJson& j, const std::string& path, std::vector<T>& out) {
    if (!j.is_array()) Fail(path, "a list");
    // The list replaces what the vector held, so defaults or older items do not mix with the
    // asset's items.
    out.clear();
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        T item{};
        // Items are read directly and not through Field, so null is not skipped inside a list: [1,
        // null] for a list of integers fails at "[1]".
        ReadValue(j[i], path + "[" + std::to_string(i) + "]", item);
        out.push_back(std::move(item));
    }
}

// One member of an object: absent or null keeps the default.
template <class T>
void Field(const BattleJson& object, const std::string& path, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    // A top-level member is named by its key alone, a nested one by parent and key, so the path
    // reads like "_checkPointInfos[0].units".
    ReadValue(*it, path.empty() ? std::string(key) : path + "." + key, out);
}

void RequireObject(const BattleJson& j, const std::string& path) {
    // Needed because find on a JSON value that is not an object just finds nothing. Without this
    // check, a number in a list of records would pass as a record full of defaults.
    if (!j.is_object()) Fail(path, "an object");
}

// The pattern of all the record readers: check for an object, then take each known key. Keys that
// are not listed are ignored without an error, so a misspelled key in an asset shows up only as a
// member left at its default.
void ReadValue(const BattleJson& j, const std::string& p, CheckPointInfo& r) {
    RequireObject(j, p);
    Field(j, p, "id", r.id);
    Field(j, p, "monsterFormationID", r.monsterFormationID);
    Field(j, p, "tipsStr", r.tipsStr);
    Field(j, p, "maxCount", r.maxCount);
    Field(j, p, "units", r.units);
    Field(j, p, "guideID", r.guideID);
}

void ReadValue(const BattleJson& j, const std::string& p, FetterInfo& r) {
    RequireObject(j, p);
    Field(j, p, "fetterType", r.fetterType);
    Field(j, p, "affectType", r.affectType);
    Field(j, p, "unitCampLimit", r.unitCampLimit);
    Field(j, p, "professionLimit", r.professionLimit);
    Field(j, p, "unitTypeLimits", r.unitTypeLimits);
    Field(j, p, "conditions", r.conditions);
    Field(j, p, "affects", r.affects);
    Field(j, p, "skillID", r.skillID);
}

void ReadValue(const BattleJson& j, const std::string& p, GuideConfigData& r) {
    RequireObject(j, p);
    // Like the other members, this one is optional to the reader; a step without an index keeps
    // the record's default and raises no error here.
    Field(j, p, "index", r.index);
    Field(j, p, "nextGuide", r.nextGuide);
    Field(j, p, "guideType", r.guideType);
    Field(j, p, "round", r.round);
    Field(j, p, "stringParams", r.stringParams);
    Field(j, p, "intParams", r.intParams);
    Field(j, p, "floatParams", r.floatParams);
    Field(j, p, "isForce", r.isForce);
}

void ReadValue(const BattleJson& j, const std::string& p, GuideInfo& r) {
    RequireObject(j, p);
    Field(j, p, "guideID", r.guideID);
    // The second level of nesting: a bad value in here is reported with both indexes, as in
    // "_guideInfos[1].guideConfigDatas[0].round".
    Field(j, p, "guideConfigDatas", r.guideConfigDatas);
}

void ReadValue(const BattleJson& j, const std::string& p, MonsterFormation& r) {
    RequireObject(j, p);
    Field(j, p, "monsterID", r.monsterID);
    Field(j, p, "gridsPos", r.gridsPos);
    Field(j, p, "liftCoefficient", r.liftCoefficient);
    Field(j, p, "atkCoefficient", r.atkCoefficient);
    Field(j, p, "actionValue", r.actionValue);
    Field(j, p, "initMp", r.initMp);
}

void ReadValue(const BattleJson& j, const std::string& p, MonsterFormations& r) {
    RequireObject(j, p);
    Field(j, p, "formationID", r.formationID);
    // Each formation holds a list of its own, whose items go through the MonsterFormation reader
    // above.
    Field(j, p, "monsterFormations", r.monsterFormations);
}

// ------------------------------------------------------------------------------------------- events

void ReadEventBase(const BattleJson& j, const std::string& p, AniEvent& e) {
    // Shared by all event readers, so each of them gets its object check from here and needs none
    // of its own.
    RequireObject(j, p);
    // The stored aniEventType is deliberately not taken from the JSON here: the record's
    // constructor has set it, and the list that holds the event decides its type. A differing
    // number in the asset has no effect.
    Field(j, p, "_delayTime", e._delayTime);
}

void ReadValue(const BattleJson& j, const std::string& p, AniEffectEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_effectPath", e._effectPath);
    Field(j, p, "_target", e._target);
    Field(j, p, "_isInheritRotation", e._isInheritRotation);
    Field(j, p, "_isBind", e._isBind);
    Field(j, p, "_isBindAll", e._isBindAll);
    Field(j, p, "_isLookAt", e._isLookAt);
    // Bind points arrive as integers through the enum overload; a name such as "Body" is refused.
    Field(j, p, "_bind", e._bind);
    Field(j, p, "_tagBind", e._tagBind);
    Field(j, p, "_offset", e._offset);
    Field(j, p, "_duration", e._duration);
    Field(j, p, "_isRotation", e._isRotation);
    Field(j, p, "_isFxRotation", e._isFxRotation);
}

void ReadValue(const BattleJson& j, const std::string& p, AniProjectileEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_projectilePath", e._projectilePath);
    Field(j, p, "_startBind", e._startBind);
    // Offsets are arrays of three numbers; an object with x, y and z members is refused.
    Field(j, p, "_startOffset", e._startOffset);
    Field(j, p, "_endBind", e._endBind);
    Field(j, p, "_endOffset", e._endOffset);
    Field(j, p, "_boomEffectPath", e._boomEffectPath);
    Field(j, p, "_speed", e._speed);
    Field(j, p, "_radian", e._radian);
    Field(j, p, "_boomDuration", e._boomDuration);
    Field(j, p, "_damageTime", e._damageTime);
    Field(j, p, "_damageWeight", e._damageWeight);
}

void ReadValue(const BattleJson& j, const std::string& p, AniDamageEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_hitEffectPath", e._hitEffectPath);
    // This record mixes keys with and without a leading underscore; the keys follow the members
    // exactly, and the writer for this type uses the same mix.
    Field(j, p, "isInheritRotation", e.isInheritRotation);
    Field(j, p, "isBind", e.isBind);
    Field(j, p, "bind", e.bind);
    Field(j, p, "_offset", e._offset);
    Field(j, p, "duration", e.duration);
    Field(j, p, "weight", e.weight);
}

void ReadValue(const BattleJson& j, const std::string& p, AniShakeEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_shakeTime", e._shakeTime);
    Field(j, p, "_shakeAmount", e._shakeAmount);
    Field(j, p, "_shakeSpeed", e._shakeSpeed);
    // Keeps the record's default of 1 when absent, where the other shake values fall back to 0.
    Field(j, p, "_shakeType", e._shakeType);
}

void ReadValue(const BattleJson& j, const std::string& p, CameraCtlrEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_isBlendMoveZ", e._isBlendMoveZ);
    Field(j, p, "_blendMoveVlaue", e._blendMoveVlaue);
    Field(j, p, "_blendMoveTime", e._blendMoveTime);
    // The curve is stored as its ui::Ease number, matching what the writer for this event
    // produces.
    Field(j, p, "_moveCurve", e._moveCurve);
    Field(j, p, "_isBlendMoveX", e._isBlendMoveX);
}

void ReadValue(const BattleJson& j, const std::string& p, PlayAnimatorEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_aniName", e._aniName);
}

void ReadValue(const BattleJson& j, const std::string& p, CommonEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "commonType", e.commonType);
    Field(j, p, "keyValue", e.keyValue);
}

void ReadValue(const BattleJson& j, const std::string& p, AnimatorEndEvent& e) {
    ReadEventBase(j, p, e);
    Field(j, p, "_backTime", e._backTime);
}

// ------------------------------------------------------------------------------------- asset classes

void ReadFields(const BattleJson& j, SO_UnitAttribute& r) {
    // The empty path makes errors name top-level members by their bare key. No object check is
    // needed in the ReadFields functions, because Read calls them only after finding a class tag,
    // which exists only on an object.
    const std::string p;
    Field(j, p, "ID", r.ID);
    Field(j, p, "atk", r.atk);
    Field(j, p, "atkDis", r.atkDis);
    Field(j, p, "moveDis", r.moveDis);
    Field(j, p, "actionValue", r.actionValue);
    Field(j, p, "hp", r.hp);
    Field(j, p, "initMp", r.initMp);
    Field(j, p, "maxMp", r.maxMp);
    Field(j, p, "volume", r.volume);
    Field(j, p, "moveType", r.moveType);
    Field(j, p, "moveRangeType", r.moveRangeType);
    Field(j, p, "skills", r.skills);
    Field(j, p, "type", r.type);
    Field(j, p, "moveSpeed", r.moveSpeed);
    Field(j, p, "modePath", r.modePath);
    Field(j, p, "iconPath", r.iconPath);
    Field(j, p, "bodyPath", r.bodyPath);
    Field(j, p, "profession", r.profession);
    Field(j, p, "unitCamp", r.unitCamp);
    Field(j, p, "quality", r.quality);
    Field(j, p, "suid", r.suid);
}

void ReadFields(const BattleJson& j, SO_SkillsData& r) {
    const std::string p;
    // No member is required: an asset with just its class tag and a skillID reads successfully,
    // and the rest keeps its defaults.
    Field(j, p, "skillID", r.skillID);
    Field(j, p, "scopeType", r.scopeType);
    Field(j, p, "collectPoint", r.collectPoint);
    Field(j, p, "scopeParam", r.scopeParam);
    Field(j, p, "percent", r.percent);
    Field(j, p, "offset", r.offset);
    Field(j, p, "unitCampLimit", r.unitCampLimit);
    Field(j, p, "battleCampLimit", r.battleCampLimit);
    Field(j, p, "professionLimit", r.professionLimit);
    Field(j, p, "modeIDLimit", r.modeIDLimit);
    Field(j, p, "buffs", r.buffs);
    Field(j, p, "impacts", r.impacts);
}

void ReadFields(const BattleJson& j, SO_SequenceSkillsData& r) {
    const std::string p;
    Field(j, p, "skillID", r.skillID);
    Field(j, p, "skillType", r.skillType);
    Field(j, p, "releaseRadius", r.releaseRadius);
    Field(j, p, "skillRadiusMin", r.skillRadiusMin);
    Field(j, p, "skillRadiusMax", r.skillRadiusMax);
    Field(j, p, "costMP", r.costMP);
    Field(j, p, "addMPATK", r.addMPATK);
    Field(j, p, "addMPTAG", r.addMPTAG);
    Field(j, p, "priority", r.priority);
    Field(j, p, "sequenceUids", r.sequenceUids);
    Field(j, p, "skillRenderSO", r.skillRenderSO);
    Field(j, p, "selectLimit", r.selectLimit);
    Field(j, p, "tipsEffectPath", r.tipsEffectPath);
    Field(j, p, "isShowHp", r.isShowHp);
    Field(j, p, "uiSkillEffect", r.uiSkillEffect);
    Field(j, p, "skillIconPath", r.skillIconPath);
    Field(j, p, "closeUp", r.closeUp);
    Field(j, p, "skillShowNew", r.skillShowNew);
    Field(j, p, "skillCartIn", r.skillCartIn);
    Field(j, p, "scopeType", r.scopeType);
    Field(j, p, "skillIconType", r.skillIconType);
    Field(j, p, "lv", r.lv);
}

void ReadFields(const BattleJson& j, SO_SkillBuffData& r) {
    const std::string p;
    Field(j, p, "buffID", r.buffID);
    Field(j, p, "duration", r.duration);
    Field(j, p, "buffType", r.buffType);
    // The parameter lists are read independently of each other and of their GrowUp lists; nothing
    // here compares their lengths.
    Field(j, p, "intParams", r.intParams);
    Field(j, p, "floatParams", r.floatParams);
    Field(j, p, "stringParams", r.stringParams);
    Field(j, p, "intParamsGrowUp", r.intParamsGrowUp);
    Field(j, p, "floatParamsGrowUp", r.floatParamsGrowUp);
    Field(j, p, "stringParamsGrowUp", r.stringParamsGrowUp);
}

void ReadFields(const BattleJson& j, SO_SkillInfo& r) {
    const std::string p;
    Field(j, p, "_skillid", r._skillid);
    Field(j, p, "_aniName", r._aniName);
    Field(j, p, "_aniTime", r._aniTime);
    Field(j, p, "_modePath", r._modePath);
    // Each event kind has a list and a key of its own. The order between events of different kinds
    // is therefore not stored; only their _delayTime values relate them.
    Field(j, p, "_damageEvents", r._damageEvents);
    Field(j, p, "_projectileEvents", r._projectileEvents);
    Field(j, p, "_effectEvents", r._effectEvents);
    Field(j, p, "_shakeEvents", r._shakeEvents);
    Field(j, p, "_cameraCtlrEvents", r._cameraCtlrEvents);
    Field(j, p, "_playAnimatorEvents", r._playAnimatorEvents);
    Field(j, p, "_commonEvents", r._commonEvents);
    Field(j, p, "_animatorEndEventEvents", r._animatorEndEventEvents);
}

template <class Container, class Record>
void ReadContainer(const BattleJson& j, const char* idsKey, const char* recordsKey, Container& out) {
    // Both lists are read into locals and handed to the container's constructor together, since it
    // is built from the pair. A missing list counts as empty, and this function does not compare
    // the two; the container's Problems() is asked later, once the read has succeeded.
    std::vector<int> ids;
    std::vector<Record> records;
    Field(j, "", idsKey, ids);
    Field(j, "", recordsKey, records);
    out = Container(std::move(ids), std::move(records));
}

void ReadFields(const BattleJson& j, SO_CheckPointData& r) {
    ReadContainer<SO_CheckPointData, CheckPointInfo>(j, "_checkPointIDs", "_checkPointInfos", r);
}
void ReadFields(const BattleJson& j, SO_FetterData& r) {
    ReadContainer<SO_FetterData, FetterInfo>(j, "_fetterIDs", "_fetterInfos", r);
}
void ReadFields(const BattleJson& j, SO_GuideConfigData& r) {
    ReadContainer<SO_GuideConfigData, GuideInfo>(j, "_guideIDs", "_guideInfos", r);
}
void ReadFields(const BattleJson& j, SO_MonsterFormation& r) {
    // Mind the underscore: _monsterFormations is the asset's outer list, while each of its records
    // has an inner list named monsterFormations.
    ReadContainer<SO_MonsterFormation, MonsterFormations>(j, "_formationIDs", "_monsterFormations", r);
}

// ---------------------------------------------------------------------------------------- the classes

template <class T>
struct ClassName;
// Ties each type to its tag by turning the type's name into text, so renaming a class also changes
// the tag that assets must carry. ClassName has no general definition, so reading a type that is
// not listed here fails to compile.
#define GAMEHOST_BATTLE_CLASS(T)                      \
    template <>                                       \
    struct ClassName<T> {                             \
        static constexpr std::string_view value = #T; \
    };
// A new class needs an entry here, one in kClasses, a ReadFields overload, a ReadBattleData
// overload, a branch in CheckBattleData and an instantiation of LoadBattleData at the end.
GAMEHOST_BATTLE_CLASS(SO_CheckPointData)
GAMEHOST_BATTLE_CLASS(SO_FetterData)
GAMEHOST_BATTLE_CLASS(SO_GuideConfigData)
GAMEHOST_BATTLE_CLASS(SO_MonsterFormation)
GAMEHOST_BATTLE_CLASS(SO_UnitAttribute)
GAMEHOST_BATTLE_CLASS(SO_SkillsData)
GAMEHOST_BATTLE_CLASS(SO_SequenceSkillsData)
GAMEHOST_BATTLE_CLASS(SO_SkillBuffData)
GAMEHOST_BATTLE_CLASS(SO_SkillInfo)
#undef GAMEHOST_BATTLE_CLASS

constexpr std::array<std::string_view, 9> kClasses = {
    "SO_CheckPointData",     "SO_FetterData",    "SO_GuideConfigData",
    "SO_MonsterFormation",   "SO_UnitAttribute", "SO_SkillsData",
    "SO_SequenceSkillsData", "SO_SkillBuffData", "SO_SkillInfo",
};

// Returns the tag as it stands, known or not, so that Read can quote it in its error. Empty means
// that the asset is not an object or has no string under the tag's key.
std::string ClassOf(const BattleJson& asset) {
    if (!asset.is_object()) return {};
    const auto it = asset.find(kRecordClassKey);
    return it != asset.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <class T>
bool Read(const BattleJson& asset, T& out, std::string& error) {
    const std::string held = ClassOf(asset);
    // The match must be exact; asking for SO_SkillInfo on a buff asset gives "the asset holds
    // SO_SkillBuffData, not SO_SkillInfo".
    if (held != ClassName<T>::value) {
        error = "the asset holds " + (held.empty() ? std::string("no battle record") : held) + ", not " +
                std::string(ClassName<T>::value);
        return false;
    }
    // Filling a separate record keeps the caller's one unchanged when a member fails halfway, and
    // starts from the defaults instead of values left over from an earlier read.
    T record;
    try {
        // Only FieldError becomes a returned error; any other exception, such as a failed
        // allocation, passes through to the caller.
        ReadFields(asset, record);
    } catch (const FieldError& e) {
        error = e.what();
        return false;
    }
    out = std::move(record);
    return true;
}

// The fallback for classes without checks of their own. For the four containers the plain
// overloads below win, because a non-template is preferred over an equally good template.
template <class T>
std::vector<std::string> ProblemsOf(const T&) {
    return {};
}
std::vector<std::string> ProblemsOf(const SO_CheckPointData& r) {
    return r.Problems();
}
std::vector<std::string> ProblemsOf(const SO_FetterData& r) {
    return r.Problems();
}
std::vector<std::string> ProblemsOf(const SO_GuideConfigData& r) {
    return r.Problems();
}
std::vector<std::string> ProblemsOf(const SO_MonsterFormation& r) {
    return r.Problems();
}

template <class T>
std::vector<std::string> Check(const BattleJson& asset) {
    T record;
    std::string error;
    // A failed read gives its error as the only entry; the record's own problems are not asked
    // for, since nothing was read into it.
    if (!Read(asset, record, error)) return {error};
    return ProblemsOf(record);
}

// ------------------------------------------------------------------------------------------ writing

BattleJson Vec(const engine::Vector3& v) {
    // Produces the [x, y, z] form that the Vector3 reader requires.
    return BattleJson::array({v.x, v.y, v.z});
}

BattleJson EventBase(const AniEvent& e) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    // The enum is cast so that it is stored as its number.
    return {{"aniEventType", static_cast<int>(e.aniEventType)}, {"_delayTime", e._delayTime}};
}

// The keys in each writer must match those in the ReadValue of the same type. A mismatch would
// raise no error on reading, because an absent member just keeps its default.
BattleJson ToJson(const AniDamageEvent& e) {
    BattleJson j = EventBase(e);
    j["_hitEffectPath"] = e._hitEffectPath;
    j["isInheritRotation"] = e.isInheritRotation;
    j["isBind"] = e.isBind;
    j["bind"] = static_cast<int>(e.bind);
    j["_offset"] = Vec(e._offset);
    j["duration"] = e.duration;
    j["weight"] = e.weight;
    return j;
}

BattleJson ToJson(const AniProjectileEvent& e) {
    BattleJson j = EventBase(e);
    j["_projectilePath"] = e._projectilePath;
    // Enums are written as integers, the only form that the enum reader takes.
    j["_startBind"] = static_cast<int>(e._startBind);
    j["_startOffset"] = Vec(e._startOffset);
    j["_endBind"] = static_cast<int>(e._endBind);
    j["_endOffset"] = Vec(e._endOffset);
    j["_boomEffectPath"] = e._boomEffectPath;
    // A float widens to the JSON number without loss, so reading it back gives the same float.
    j["_speed"] = e._speed;
    j["_radian"] = e._radian;
    j["_boomDuration"] = e._boomDuration;
    j["_damageTime"] = e._damageTime;
    j["_damageWeight"] = e._damageWeight;
    return j;
}

BattleJson ToJson(const AniEffectEvent& e) {
    BattleJson j = EventBase(e);
    j["_effectPath"] = e._effectPath;
    j["_target"] = e._target;
    j["_isInheritRotation"] = e._isInheritRotation;
    j["_isBind"] = e._isBind;
    j["_isBindAll"] = e._isBindAll;
    j["_isLookAt"] = e._isLookAt;
    j["_bind"] = static_cast<int>(e._bind);
    j["_tagBind"] = static_cast<int>(e._tagBind);
    j["_offset"] = Vec(e._offset);
    j["_duration"] = e._duration;
    // _isRotation, _isFxRotation and _isInheritRotation are three separate flags with similar
    // keys; each must be written under its own.
    j["_isRotation"] = e._isRotation;
    j["_isFxRotation"] = e._isFxRotation;
    return j;
}

BattleJson ToJson(const AniShakeEvent& e) {
    BattleJson j = EventBase(e);
    j["_shakeTime"] = e._shakeTime;
    j["_shakeAmount"] = e._shakeAmount;
    j["_shakeSpeed"] = e._shakeSpeed;
    j["_shakeType"] = e._shakeType;
    return j;
}

BattleJson ToJson(const CameraCtlrEvent& e) {
    BattleJson j = EventBase(e);
    j["_isBlendMoveZ"] = e._isBlendMoveZ;
    j["_blendMoveVlaue"] = e._blendMoveVlaue;
    j["_blendMoveTime"] = e._blendMoveTime;
    // Casting to int lets the reader turn the number back into the same curve.
    j["_moveCurve"] = static_cast<int>(e._moveCurve);
    j["_isBlendMoveX"] = e._isBlendMoveX;
    return j;
}

BattleJson ToJson(const PlayAnimatorEvent& e) {
    BattleJson j = EventBase(e);
    j["_aniName"] = e._aniName;
    return j;
}

BattleJson ToJson(const CommonEvent& e) {
    BattleJson j = EventBase(e);
    // CommonEffectType numbers have a gap, so Other is written as 999.
    j["commonType"] = static_cast<int>(e.commonType);
    j["keyValue"] = e.keyValue;
    return j;
}

BattleJson ToJson(const AnimatorEndEvent& e) {
    BattleJson j = EventBase(e);
    j["_backTime"] = e._backTime;
    return j;
}

template <class T>
BattleJson List(const std::vector<T>& events) {
    // Starts as an array so that an empty list is written as [] and not as null, which is what an
    // untouched JSON value would be.
    BattleJson list = BattleJson::array();
    for (const T& e : events) list.push_back(ToJson(e));
    return list;
}

}  // namespace

BattleJson SkillInfoToJson(const SO_SkillInfo& skill) {
    BattleJson j;
    // The tag makes the result readable again by ReadBattleData, which refuses an asset without
    // it.
    j[std::string(kRecordClassKey)] = "SO_SkillInfo";
    j["_skillid"] = skill._skillid;
    j["_aniName"] = skill._aniName;
    j["_aniTime"] = skill._aniTime;
    j["_modePath"] = skill._modePath;
    // Every list is written, empty ones too, and each under the key that ReadFields for
    // SO_SkillInfo looks up. The doubled word in _animatorEndEventEvents is part of that key.
    j["_damageEvents"] = List(skill._damageEvents);
    j["_projectileEvents"] = List(skill._projectileEvents);
    j["_effectEvents"] = List(skill._effectEvents);
    j["_shakeEvents"] = List(skill._shakeEvents);
    j["_cameraCtlrEvents"] = List(skill._cameraCtlrEvents);
    j["_playAnimatorEvents"] = List(skill._playAnimatorEvents);
    j["_commonEvents"] = List(skill._commonEvents);
    j["_animatorEndEventEvents"] = List(skill._animatorEndEventEvents);
    return j;
}

std::string BattleDataClassOf(const BattleJson& asset) {
    const std::string held = ClassOf(asset);
    // Unlike ClassOf, this lets through only the names in kClasses; an asset with another tag gets
    // the same empty result as one with no tag.
    for (std::string_view name : kClasses)
        if (held == name) return held;
    return {};
}

// The type of the output argument selects the class, and these overloads keep the Read template
// private to this file. They report wrong types only; the problems of the container classes are
// left to CheckBattleData and LoadBattleData.
bool ReadBattleData(const BattleJson& asset, SO_CheckPointData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_FetterData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_GuideConfigData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_MonsterFormation& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_UnitAttribute& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_SkillsData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_SequenceSkillsData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_SkillBuffData& out, std::string& error) {
    return Read(asset, out, error);
}
bool ReadBattleData(const BattleJson& asset, SO_SkillInfo& out, std::string& error) {
    return Read(asset, out, error);
}

// Picks the record type from the asset's own tag, so a class mismatch cannot occur here.
std::vector<std::string> CheckBattleData(const BattleJson& asset) {
    const std::string held = BattleDataClassOf(asset);
    if (held == "SO_CheckPointData") return Check<SO_CheckPointData>(asset);
    if (held == "SO_FetterData") return Check<SO_FetterData>(asset);
    if (held == "SO_GuideConfigData") return Check<SO_GuideConfigData>(asset);
    if (held == "SO_MonsterFormation") return Check<SO_MonsterFormation>(asset);
    if (held == "SO_UnitAttribute") return Check<SO_UnitAttribute>(asset);
    if (held == "SO_SkillsData") return Check<SO_SkillsData>(asset);
    if (held == "SO_SequenceSkillsData") return Check<SO_SequenceSkillsData>(asset);
    if (held == "SO_SkillBuffData") return Check<SO_SkillBuffData>(asset);
    if (held == "SO_SkillInfo") return Check<SO_SkillInfo>(asset);
    // An asset of no known class gives an empty list, just like one without problems; a caller
    // that must tell them apart can ask BattleDataClassOf.
    return {};
}

template <class Record>
bool LoadBattleData(const engine::DataAsset& asset, Record& out) {
    std::string error;
    // On failure the error is logged under the asset's name and the caller's record stays as it
    // was.
    if (!Read(asset.data(), out, error)) {
        engine::EngineLog::Error(asset.name() + ": " + error);
        return false;
    }
    // Problems are logged but do not fail the load: the record has already been filled, and the
    // caller gets true.
    for (const std::string& problem : ProblemsOf(out))
        engine::EngineLog::Error(asset.name() + ": " + problem);
    return true;
}

// The template's body is in this source file, so other files can link only to the instantiations
// listed here; a record type left out would compile there and fail at link time.
template bool LoadBattleData(const engine::DataAsset&, SO_CheckPointData&);
template bool LoadBattleData(const engine::DataAsset&, SO_FetterData&);
template bool LoadBattleData(const engine::DataAsset&, SO_GuideConfigData&);
template bool LoadBattleData(const engine::DataAsset&, SO_MonsterFormation&);
template bool LoadBattleData(const engine::DataAsset&, SO_UnitAttribute&);
template bool LoadBattleData(const engine::DataAsset&, SO_SkillsData&);
template bool LoadBattleData(const engine::DataAsset&, SO_SequenceSkillsData&);
template bool LoadBattleData(const engine::DataAsset&, SO_SkillBuffData&);
template bool LoadBattleData(const engine::DataAsset&, SO_SkillInfo&);

}  // namespace VODAdiv
