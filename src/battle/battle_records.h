/*
 * Supplies the value types that battle design data is read into. Scalars and enums carry
 * initialisers, so a record that was filled only in part still holds defined values, and the lists
 * start empty. Links between records are plain int ids or lists of ids, not pointers: a record can
 * be copied or moved freely, but nothing here checks that an id has a match. Nested parts, such as
 * the steps of a guide or the events of a timeline, are owned by value and are copied with their
 * parent.
 */
#pragma once
// The battle's design data, one record class per kind: stages, monster formations, bonds between units,
// tutorial steps, unit attributes, skills, buffs and skill timelines. Plain field sets, read from data
// assets (battle_data_asset.h); the containers that look records up by id are in battle_data_containers.h.
#include <string>
#include <vector>

#include "battle/ani_event.h"
#include "engine/math.h"

namespace VODAdiv {

// The enumerators in this group spell out their numbers, so adding or reordering names does not
// shift the others. Code or data that keeps the raw number depends on these values staying put.
enum class FetterType { unitCamp = 0, profession = 1, unitType = 2 };
enum class AffectType { MP = 0, Speed = 1, Atk = 2 };
enum class EGuideType {
    Tips = 0,
    Formation = 1,
    SelectGrid = 2,
    Touch = 3,
    ImgTip = 4,
    SelectUnit = 5,
    Draw = 6
};
enum class EBattleSeqSkillType { Normal = 0, Initiative = 1, BattleStart = 2 };
enum class ESelectLimit { Normal = 0, Self = 1, Friends = 2, AllEnemy = 3, FetterGroup = 4 };
enum class EScopeType { Normal = 0, Line = 1 };
enum class ESkillIconType { Atk = 0, Cure = 1, Skill = 2 };
enum class EBuffType { ENormal = 0, EShiled = 1, MP = 2, Speed = 3, Atk = 4, ConvertSkill = 5 };
enum class SkillScopeType { Single = 0, Part = 1, Full = 2 };
enum class SkillCollectPoint { ATK = 0, TAG = 1 };
enum class ImpactsType { Harm = 0, Assist = 1 };
enum class EMoveType { move = 0, fly = 1 };
enum class EMoveRangeType { Range = 0, Line = 1 };
enum class EUnitCamp { God = 0, Fort = 1, Stronghold = 2, Dungeons = 3 };
enum class Eprofession { God = 0, Soldier = 1, Defense = 2, SuddenStrike = 3, Shooter = 4, Archmage = 5 };
enum class EQuality { Normal = 0, Rare = 1, Epic = 2, Legend = 3 };

struct CheckPointInfo {
    int id = 0;
    int monsterFormationID = 0;
    std::string tipsStr;
    int maxCount = 0;
    int units = 0;
    int guideID = 0;
};

// Camp and profession limits are single plain ints, so the compiler does not check them against
// EUnitCamp or Eprofession, while unit types are a list and one bond can name several.
struct FetterInfo {
    FetterType fetterType = FetterType::unitCamp;
    AffectType affectType = AffectType::MP;
    int unitCampLimit = 0;
    int professionLimit = 0;
    std::vector<int> unitTypeLimits;
    std::vector<int> conditions;
    std::vector<int> affects;
    int skillID = 0;
};

struct GuideConfigData {
    int index = 0;
    int nextGuide = 0;
    EGuideType guideType = EGuideType::Tips;
    int round = 0;
    // Parameters are split by value type, so a position counts within its own list: the first
    // float is floatParams[0] even if the step also has two ints.
    std::vector<std::string> stringParams;
    std::vector<int> intParams;
    std::vector<float> floatParams;
    bool isForce = false;
};

struct GuideInfo {
    int guideID = 0;
    std::vector<GuideConfigData> guideConfigDatas;
};

struct MonsterFormation {
    int monsterID = 0;
    // One entry can cover several grid positions. An entry with three positions gives them the
    // same monsterID, coefficients, actionValue and initMp; differing values need separate
    // entries.
    std::vector<engine::Vector2> gridsPos;
    float liftCoefficient = 0;
    float atkCoefficient = 0;
    int actionValue = 0;
    int initMp = 0;
};

struct MonsterFormations {
    int formationID = 0;
    std::vector<MonsterFormation> monsterFormations;
};

// An enum field that was never assigned reads as its enumerator 0, so an unset profession or
// unitCamp looks the same as God, and an unset quality the same as Normal.
struct SO_UnitAttribute {
    int ID = 0, atk = 0, atkDis = 0, moveDis = 0, actionValue = 0, hp = 0, initMp = 0, maxMp = 0, volume = 0;
    EMoveType moveType = EMoveType::move;
    EMoveRangeType moveRangeType = EMoveRangeType::Range;
    std::vector<int> skills;
    int type = 0;
    float moveSpeed = 0;
    std::string modePath, iconPath, bodyPath;
    Eprofession profession = Eprofession::God;
    EUnitCamp unitCamp = EUnitCamp::God;
    EQuality quality = EQuality::Normal;
    int suid = 0;
};

struct SO_SkillsData {
    int skillID = 0;
    SkillScopeType scopeType = SkillScopeType::Single;
    SkillCollectPoint collectPoint = SkillCollectPoint::ATK;
    int scopeParam = 0, percent = 0, offset = 0, unitCampLimit = 0, battleCampLimit = 0, professionLimit = 0;
    std::vector<int> modeIDLimit;
    std::vector<int> buffs;
    ImpactsType impacts = ImpactsType::Harm;
};

// Shares the skillID field with SO_SkillsData, but its scopeType is another enum: 1 means Line
// here and Part there. Both are scoped enums, so mixing them up does not compile without a cast.
struct SO_SequenceSkillsData {
    int skillID = 0;
    EBattleSeqSkillType skillType = EBattleSeqSkillType::Normal;
    int releaseRadius = 0, skillRadiusMin = 0, skillRadiusMax = 0, costMP = 0, addMPATK = 0, addMPTAG = 0,
        priority = 0;
    std::vector<int> sequenceUids;
    std::string skillRenderSO;
    ESelectLimit selectLimit = ESelectLimit::Normal;
    std::string tipsEffectPath;
    bool isShowHp = false;
    std::string uiSkillEffect, skillIconPath;
    bool closeUp = false;
    std::string skillShowNew, skillCartIn;
    EScopeType scopeType = EScopeType::Normal;
    ESkillIconType skillIconType = ESkillIconType::Atk;
    int lv = 0;
};

struct SO_SkillBuffData {
    int buffID = 0;
    float duration = 0;
    EBuffType buffType = EBuffType::ENormal;
    std::vector<int> intParams;
    std::vector<float> floatParams;
    std::vector<std::string> stringParams;
    // Each GrowUp list has the element type of the list of the same name above. Nothing keeps the
    // two at equal length, so check both sizes before pairing them by index.
    std::vector<int> intParamsGrowUp;
    std::vector<float> floatParamsGrowUp;
    std::vector<std::string> stringParamsGrowUp;
};

// A skill's timeline: its animation and one list per event kind.
struct SO_SkillInfo {
    int _skillid = 0;
    std::string _aniName;
    float _aniTime = 0;
    std::string _modePath;
    // Events are stored per kind, and nothing here records an order between two lists. Code that
    // plays the whole timeline has to take the order from the events themselves.
    std::vector<host::AniDamageEvent> _damageEvents;
    std::vector<host::AniProjectileEvent> _projectileEvents;
    std::vector<host::AniEffectEvent> _effectEvents;
    std::vector<host::AniShakeEvent> _shakeEvents;
    std::vector<host::CameraCtlrEvent> _cameraCtlrEvents;
    std::vector<host::PlayAnimatorEvent> _playAnimatorEvents;
    std::vector<host::CommonEvent> _commonEvents;
    std::vector<host::AnimatorEndEvent> _animatorEndEventEvents;
};

}  // namespace VODAdiv
