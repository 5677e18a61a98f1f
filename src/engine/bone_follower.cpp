/*
 * Copies a bone's pose to the component's node through the skeleton node's transform.
 */
#include "engine/bone_follower.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/node.h"
#include "engine/skeleton_animation.h"

namespace engine {

bool BoneFollower::Follow() {
    SkeletonAnimation* s = skeleton.Get();
    if (!s || !s->skeleton()) return false;
    const Bone* bone = s->skeleton()->FindBone(boneName);
    if (!bone) return false;
    // The bone's coordinates are relative to the skeleton's node, so they need its transform to
    // become a scene position.
    node().SetPosition(s->node().TransformPoint({bone->worldX, bone->worldY, 0}));
    if (followRotation)
        node().SetRotation(s->node().rotation() *
                           glm::angleAxis(glm::radians(bone->worldRotation()), glm::vec3(0, 0, 1)));
    return true;
}

}  // namespace engine
