#pragma once
// Keeps its node on a named bone of a skeleton (an effect bound to a unit's hand or head): after the
// frame's animation, in LateUpdate, the node takes the bone's scene position and, with `followRotation`,
// the bone's rotation about the skeleton node's z axis.
#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class SkeletonAnimation;

class BoneFollower : public Component {
  public:
    Handle<SkeletonAnimation> skeleton;
    std::string boneName;
    bool followRotation = false;

    // Moves the node now; false (the node stays) without a skeleton or with an unknown bone.
    bool Follow();
    void LateUpdate() override { Follow(); }
};

}  // namespace engine
