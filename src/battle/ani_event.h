/*
 * Plain records for the things a skill does over time, plus the enums they use. Each record
 * derives from a small base holding its kind and its delay; the record's constructor fixes the
 * kind, so code that holds only the base can still tell what it has. The records carry data and no
 * behaviour. The battle asset code fills them from JSON member by member, so a default given here
 * is also the value of a member that an asset leaves out.
 */
#pragma once
// The events of a skill timeline (SO_SkillInfo): each fires `_delayTime` seconds after the skill's
// animation starts. One record class per kind; each CreateEvent() returns a new record of its kind.
// Paths may be short ("Hero/1001") or full ("Assets/ResSource/Hero/1001.prefab").
#include <string>

#include "engine/math.h"
#include "ui/ease.h"

namespace VODAdiv {

// Attachment points of a unit model (the paths of BindName and EffectName).
enum class ROLE_EFFECT_BIND {
    // The numbers are the stored form: assets keep a bind point as an integer that is cast to this
    // enum. Renumbering an entry changes the meaning of existing assets, so new entries need
    // unused numbers.
    Foot = 0,
    Body = 1,
    Head = 2,
    WeaponRight = 3,
    WeaponLeft = 4,
    Hit = 5,
    Mouth = 6,
    HandRight = 7,
    HandLeft = 8,
    WeaponMid = 9,
    FXweaponLeft = 10,
    FXweaponRight = 11,
    Blood = 12,
    WeaponPoint = 55,
    ParticleView = 99,
};

enum class CommonEffectType { AtkMove = 0, PlaySound = 1, Other = 999 };

}  // namespace VODAdiv

namespace host {

// Written to JSON as a number with each event, but not read back from there, since the record type
// already decides it.
enum class AniEventType {
    ENone = 0,
    EEffect = 1,
    EProjectile = 2,
    EDamage = 3,
    ECameraShake = 4,
    ECameraCtrl = 5,
    EPlayAnimator = 6,
    ECommon = 7,
    EAnimatorEnd = 8,
};

struct AniEvent {
    AniEventType aniEventType = AniEventType::ENone;
    float _delayTime = 0;

  protected:
    // Protected, so a bare AniEvent cannot be made from outside; each derived record passes its
    // own kind.
    explicit AniEvent(AniEventType type) : aniEventType(type) {}
};

struct AniEffectEvent : AniEvent {
    AniEffectEvent() : AniEvent(AniEventType::EEffect) {}
    static AniEffectEvent CreateEvent() { return {}; }

    std::string _effectPath;
    std::string _target;
    bool _isInheritRotation = false;
    bool _isBind = false;
    bool _isBindAll = false;
    bool _isLookAt = false;
    VODAdiv::ROLE_EFFECT_BIND _bind = VODAdiv::ROLE_EFFECT_BIND::Foot;
    // A second, separate bind point; like _bind it stays at Foot when an asset does not name one.
    VODAdiv::ROLE_EFFECT_BIND _tagBind = VODAdiv::ROLE_EFFECT_BIND::Foot;
    engine::Vector3 _offset;
    float _duration = 0;
    bool _isRotation = false;
    bool _isFxRotation = false;
};

struct AniProjectileEvent : AniEvent {
    AniProjectileEvent() : AniEvent(AniEventType::EProjectile) {}
    static AniProjectileEvent CreateEvent() { return {}; }

    std::string _projectilePath;
    VODAdiv::ROLE_EFFECT_BIND _startBind = VODAdiv::ROLE_EFFECT_BIND::Foot;
    engine::Vector3 _startOffset;
    VODAdiv::ROLE_EFFECT_BIND _endBind = VODAdiv::ROLE_EFFECT_BIND::Foot;
    engine::Vector3 _endOffset;
    std::string _boomEffectPath;
    float _speed = 0;
    float _radian = 0;
    float _boomDuration = 0;
    float _damageTime = 0;
    std::string _damageWeight;
};

struct AniDamageEvent : AniEvent {
    AniDamageEvent() : AniEvent(AniEventType::EDamage) {}
    static AniDamageEvent CreateEvent() { return {}; }

    std::string _hitEffectPath;
    bool isInheritRotation = false;
    bool isBind = false;
    VODAdiv::ROLE_EFFECT_BIND bind = VODAdiv::ROLE_EFFECT_BIND::Foot;
    engine::Vector3 _offset;
    float duration = 0;
    int weight = 0;
};

struct AniShakeEvent : AniEvent {
    AniShakeEvent() : AniEvent(AniEventType::ECameraShake) {}
    static AniShakeEvent CreateEvent() { return {}; }

    float _shakeTime = 0;
    float _shakeAmount = 0;
    float _shakeSpeed = 0;
    // Starts at 1, unlike the zero defaults around it, so an asset without this member gets type
    // 1.
    int _shakeType = 1;
};

struct CameraCtlrEvent : AniEvent {
    CameraCtlrEvent() : AniEvent(AniEventType::ECameraCtrl) {}
    static CameraCtlrEvent CreateEvent() { return {}; }

    bool _isBlendMoveZ = false;
    float _blendMoveVlaue = 0;
    float _blendMoveTime = 0;
    // Stored as the integer value of ui::Ease, so the order of that enum matters to saved skills.
    ui::Ease _moveCurve = ui::Ease::Linear;
    bool _isBlendMoveX = false;
};

struct PlayAnimatorEvent : AniEvent {
    PlayAnimatorEvent() : AniEvent(AniEventType::EPlayAnimator) {}
    static PlayAnimatorEvent CreateEvent() { return {}; }

    std::string _aniName;
};

struct CommonEvent : AniEvent {
    CommonEvent() : AniEvent(AniEventType::ECommon) {}
    static CommonEvent CreateEvent() { return {}; }

    VODAdiv::CommonEffectType commonType = VODAdiv::CommonEffectType::AtkMove;
    std::string keyValue;
};

struct AnimatorEndEvent : AniEvent {
    AnimatorEndEvent() : AniEvent(AniEventType::EAnimatorEnd) {}
    static AnimatorEndEvent CreateEvent() { return {}; }

    float _backTime = 0;
};

}  // namespace host
