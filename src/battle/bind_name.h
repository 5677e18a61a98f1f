/*
 * Names the nodes of a unit model where things are attached, as compile-time constants. A slash
 * separates parent from child, so "Bip/Particle_View/Foot_Bind" lies three levels deep. Nothing
 * here checks that a model has such a node, so each path has to match the model's hierarchy
 * exactly.
 */
#pragma once
// Paths of the attachment points inside a unit model, relative to the model's root node.
#include <string_view>

namespace VODAdiv {

class BindName {
  public:
    static constexpr std::string_view Bip = "Bip";
    static constexpr std::string_view Particle_View = "Bip/Particle_View";
    // A sibling of Particle_View under Bip, not a child of it, so a search below Particle_View
    // does not reach it.
    static constexpr std::string_view Particle_View_Buff = "Bip/Particle_View_Buff";
    static constexpr std::string_view Particle_View_Foot = "Bip/Particle_View/Foot_Bind";
    static constexpr std::string_view Particle_View_Body = "Bip/Particle_View/Body_Bind";
    static constexpr std::string_view Particle_View_Head = "Bip/Particle_View/Head_Bind";
    static constexpr std::string_view Particle_View_Blood = "Bip/Particle_View/Blood_Bind";
    static constexpr std::string_view Particle_View_WeaponRight = "Bip/Particle_View/WeaponRight_Bind";
    static constexpr std::string_view Particle_View_WeaponLeft = "Bip/Particle_View/WeaponLeft_Bind";
    static constexpr std::string_view Particle_View_WeaponMid = "Bip/Particle_View/WeaponMid_Bind";
    // Has no "_Bind" ending, unlike its neighbours, so paths cannot be built by adding that suffix
    // to a part name.
    static constexpr std::string_view Particle_View_WeaponPoint = "Bip/Particle_View/WeaponPoint";
    static constexpr std::string_view Particle_View_Hit = "Bip/Particle_View/Hit_Bind";
    static constexpr std::string_view Particle_View_Mouth = "Bip/Particle_View/Mouth_Bind";
    static constexpr std::string_view Particle_View_HandLeft = "Bip/Particle_View/HandLeft_Bind";
    static constexpr std::string_view Particle_View_HandRight = "Bip/Particle_View/HandRight_Bind";
    static constexpr std::string_view Particle_View_FXweaponLeft = "Bip/Particle_View/FXweaponLeft_Bind";
    static constexpr std::string_view Particle_View_FXweaponRight = "Bip/Particle_View/FXweaponRight_Bind";
};

}  // namespace VODAdiv
