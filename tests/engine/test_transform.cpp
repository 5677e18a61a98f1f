// World transforms: parents' rotation and scale composed into world position and rotation, the world
// setters, and re-parenting that keeps either the local values or the world placement.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/node.h"

namespace {

using engine::Engine;
using engine::Node;
using engine::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f, 1e-5f);
}

TEST(Transform, WorldPositionComposesParentsRotationAndScale) {
    Engine e;
    Node* parent = e.CreateNode("parent");
    parent->localPosition = {10, 0, 0};
    parent->localEulerAngles = {0, 0, 90};  // +x turns into +y
    parent->localScale = {2, 2, 2};
    Node* child = e.CreateNode("child", parent);
    child->localPosition = {1, 0, 0};
    ExpectNear(child->position(), {10, 2, 0});
    Node* grandchild = e.CreateNode("grandchild", child);
    grandchild->localPosition = {0, 1, 0};
    grandchild->localScale = {3, 1, 1};
    ExpectNear(grandchild->position(), {8, 2, 0});
    ExpectNear(grandchild->lossyScale(), {6, 2, 2});
    ExpectSameRotation(grandchild->rotation(), parent->rotation());
}

TEST(Transform, EulerAnglesTurnAboutZThenXThenY) {
    Engine e;
    Node* n = e.CreateNode("n");
    n->localEulerAngles = {90, 90, 0};
    // About X first: +z turns to -y; about Y then leaves -y as it is.
    const glm::vec3 forward = n->rotation() * glm::vec3(0, 0, 1);
    ExpectNear({forward.x, forward.y, forward.z}, {0, -1, 0});
    const glm::vec3 right = n->rotation() * glm::vec3(1, 0, 0);
    ExpectNear({right.x, right.y, right.z}, {0, 0, -1});

    const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 5}, {0, 0, -120}, {90, 30, 0}, {-90, 0, 0}};
    for (const Vector3& a : angles) {
        n->localEulerAngles = a;
        const glm::quat q = n->localRotation();
        n->SetLocalRotation(q);
        ExpectSameRotation(n->localRotation(), q);
    }
}

TEST(Transform, WorldSettersSolveForLocalValues) {
    Engine e;
    Node* parent = e.CreateNode("parent");
    parent->localPosition = {5, 5, 0};
    parent->localEulerAngles = {0, 90, 0};
    parent->localScale = {2, 2, 2};
    Node* child = e.CreateNode("child", parent);
    child->SetPosition({5, 5, -4});
    ExpectNear(child->position(), {5, 5, -4});
    ExpectNear(child->localPosition, {2, 0, 0});  // +x under a 90° turn about Y points to -z
    const glm::quat wanted = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    child->SetRotation(wanted);
    ExpectSameRotation(child->rotation(), wanted);

    Node* root = e.CreateNode("root");
    root->SetPosition({1, 2, 3});
    ExpectNear(root->localPosition, {1, 2, 3});

    parent->localScale = {0, 1, 1};  // no inverse: the position stays
    const Vector3 before = child->localPosition;
    child->SetPosition({0, 0, 0});
    ExpectNear(child->localPosition, before);
}

TEST(Transform, SetParentKeepsLocalValuesOrWorldPlacement) {
    Engine e;
    Node* pool = e.CreateNode("pool");
    pool->localPosition = {0, -100, 0};
    pool->localEulerAngles = {0, 0, 45};
    pool->localScale = {2, 2, 2};
    Node* a = e.CreateNode("a");
    a->localPosition = {3, 4, 0};
    a->localEulerAngles = {0, 0, 90};
    a->localScale = {4, 4, 4};
    Node* b = e.CreateNode("b");
    b->localPosition = {3, 4, 0};

    const glm::quat worldRotation = a->rotation();
    a->SetParent(pool, true);
    EXPECT_EQ(a->parent(), pool);
    ExpectNear(a->position(), {3, 4, 0});
    ExpectSameRotation(a->rotation(), worldRotation);
    ExpectNear(a->lossyScale(), {4, 4, 4});
    ExpectNear(a->localScale, {2, 2, 2});
    ExpectNear(a->localEulerAngles, {0, 0, 45});

    b->SetParent(pool, false);
    ExpectNear(b->localPosition, {3, 4, 0});  // local values kept, so the world placement moves
    EXPECT_NE(b->position().y, 4);

    a->SetParent(nullptr, true);  // back to the root
    EXPECT_EQ(a->parent(), nullptr);
    ExpectNear(a->localPosition, {3, 4, 0});
    ExpectNear(a->localScale, {4, 4, 4});

    Node* child = e.CreateNode("child", a);
    const Vector3 aLocal = a->localPosition;
    a->SetParent(child, true);  // a cycle is refused and changes nothing
    EXPECT_EQ(a->parent(), nullptr);
    ExpectNear(a->localPosition, aLocal);
}

}  // namespace
