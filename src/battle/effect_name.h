#pragma once
// Attachment points for effects: the paths of BindName, except that the weapon points lead to the
// weapon's own bind node and the weapon tip to the fireball node; there is no blood point.
#include <string_view>

namespace LuaFramework {

class EffectName {
  public:
    static constexpr std::string_view Bip = "Bip";
    static constexpr std::string_view Particle_View = "Bip/Particle_View";
    static constexpr std::string_view Particle_View_Buff = "Bip/Particle_View_Buff";
    static constexpr std::string_view Particle_View_Foot = "Bip/Particle_View/Foot_Bind";
    static constexpr std::string_view Particle_View_Body = "Bip/Particle_View/Body_Bind";
    static constexpr std::string_view Particle_View_Head = "Bip/Particle_View/Head_Bind";
    static constexpr std::string_view Particle_View_WeaponRight =
        "Bip/Particle_View/WeaponRight_Bind/Weapon_Bind";
    static constexpr std::string_view Particle_View_WeaponLeft =
        "Bip/Particle_View/WeaponLeft_Bind/Weapon_Bind";
    static constexpr std::string_view Particle_View_WeaponMid =
        "Bip/Particle_View/WeaponMid_Bind/Weapon_Bind";
    static constexpr std::string_view Particle_View_WeaponPoint = "Bip/Particle_View/FX_fireball_Bind";
    static constexpr std::string_view Particle_View_Hit = "Bip/Particle_View/Hit_Bind";
    static constexpr std::string_view Particle_View_Mouth = "Bip/Particle_View/Mouth_Bind";
    static constexpr std::string_view Particle_View_HandLeft = "Bip/Particle_View/HandLeft_Bind";
    static constexpr std::string_view Particle_View_HandRight = "Bip/Particle_View/HandRight_Bind";
    static constexpr std::string_view Particle_View_FXweaponLeft = "Bip/Particle_View/FXweaponLeft_Bind";
    static constexpr std::string_view Particle_View_FXweaponRight = "Bip/Particle_View/FXweaponRight_Bind";
};

}  // namespace LuaFramework
