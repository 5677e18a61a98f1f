// World transforms: parents' rotation and scale composed into world matrices (checked against hand-computed
// ones), the world setters, points and axes, re-parenting, and the cache that recomputes only what changed.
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

void ExpectNear(const glm::mat4& actual, const glm::mat4& expected) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "column " << c << " row " << r;
}

// Column-major by hand: glm::mat4(column0, column1, column2, column3).
glm::mat4 Columns(glm::vec4 c0, glm::vec4 c1, glm::vec4 c2, glm::vec4 c3) {
    return glm::mat4(c0, c1, c2, c3);
}

TEST(Transform, WorldMatricesMatchHandComputedOnes) {
    struct Case {
        const char* name;
        Vector3 parentPosition, parentAngles, parentScale;
        Vector3 childPosition, childAngles, childScale;
        glm::mat4 expected;
    };
    const Case cases[] = {
        {"translations add",
         {1, 2, 3},
         {},
         {1, 1, 1},
         {10, 0, 0},
         {},
         {1, 1, 1},
         Columns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 2, 3, 1})},
        {"parent scale stretches the child's offset and axes",
         {0, 0, 0},
         {},
         {2, 3, 4},
         {1, 1, 1},
         {},
         {1, 1, 1},
         Columns({2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {2, 3, 4, 1})},
        // Parent turned 90° about Z: x -> y, y -> -x. Child offset (1, 0, 0) lands on (0, 2, 0) with scale 2.
        {"rotated and scaled parent",
         {0, 0, 0},
         {0, 0, 90},
         {2, 2, 2},
         {1, 0, 0},
         {},
         {1, 1, 1},
         Columns({0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {0, 2, 0, 1})},
        // Parent turned 90° about Y (z -> x, x -> -z); child turned 90° about X (y -> z, z -> -y).
        {"rotations compose parent first",
         {5, 0, 0},
         {0, 90, 0},
         {1, 1, 1},
         {0, 0, 1},
         {90, 0, 0},
         {1, 1, 1},
         Columns({0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {6, 0, 0, 1})},
        // Non-uniform child scale under a rotated parent: the child's x axis (length 3) points along +y.
        {"child scale under a turned parent",
         {0, 0, 0},
         {0, 0, 90},
         {1, 1, 1},
         {0, 0, 0},
         {},
         {3, 1, 1},
         Columns({0, 3, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Node* parent = e.CreateNode("parent");
        parent->localPosition = c.parentPosition;
        parent->localEulerAngles = c.parentAngles;
        parent->localScale = c.parentScale;
        Node* child = e.CreateNode("child", parent);
        child->localPosition = c.childPosition;
        child->localEulerAngles = c.childAngles;
        child->localScale = c.childScale;
        ExpectNear(child->localToWorldMatrix(), c.expected);
        ExpectNear(child->worldToLocalMatrix() * child->localToWorldMatrix(), glm::mat4(1));
    }
}

TEST(Transform, TransformPointRoundTripsAndDirectionsIgnoreScale) {
    Engine e;
    Node* parent = e.CreateNode("parent");
    parent->localPosition = {1, -2, 3};
    parent->localEulerAngles = {30, 45, 60};
    parent->localScale = {2, 0.5f, 3};
    Node* child = e.CreateNode("child", parent);
    child->localPosition = {4, 5, 6};
    child->localEulerAngles = {-20, 10, 170};
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-7, 0.25f, 100}};
    for (const Vector3& p : points) {
        ExpectNear(child->InverseTransformPoint(child->TransformPoint(p)), p);
        ExpectNear(child->TransformPoint(child->InverseTransformPoint(p)), p);
    }
    ExpectNear(child->TransformPoint({0, 0, 0}), child->position());
    ExpectNear(child->TransformDirection({0, 0, 1}), child->forward());
    ExpectNear(child->InverseTransformDirection(child->up()), {0, 1, 0});
    EXPECT_NEAR(child->right().Length(), 1, 1e-5f);

    parent->localScale = {0, 1, 1};  // no inverse: the point comes back unchanged
    ExpectNear(child->InverseTransformPoint({1, 2, 3}), {1, 2, 3});
}

TEST(Transform, AxesAndWorldEulerAngles) {
    Engine e;
    Node* parent = e.CreateNode("parent");
    parent->localEulerAngles = {0, 90, 0};
    Node* child = e.CreateNode("child", parent);
    ExpectNear(child->forward(), {1, 0, 0});  // +z turned 90° about Y
    ExpectNear(child->right(), {0, 0, -1});
    ExpectNear(child->up(), {0, 1, 0});
    ExpectNear(child->eulerAngles(), {0, 90, 0});

    child->SetEulerAngles({0, 0, 30});  // world angles: the local ones undo the parent's turn
    ExpectNear(child->eulerAngles(), {0, 0, 30});
    ExpectSameRotation(child->localRotation(), glm::inverse(parent->rotation()) *
                                                   glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
}

TEST(Transform, CachedMatricesRecomputeOnlyWhatChanged) {
    Engine e;
    Node* root = e.CreateNode("root");
    Node* a = e.CreateNode("a", root);
    Node* a1 = e.CreateNode("a1", a);
    Node* b = e.CreateNode("b", root);
    EXPECT_EQ(engine::UpdateWorldMatrices(e), 4u);
    EXPECT_EQ(engine::UpdateWorldMatrices(e), 0u);  // nothing changed

    a->localPosition.x = 5;                         // a field written directly is seen
    EXPECT_EQ(engine::UpdateWorldMatrices(e), 2u);  // a and its child, not root or b
    ExpectNear(a1->position(), {5, 0, 0});

    root->localScale = {2, 2, 2};
    ExpectNear(a1->position(), {10, 0, 0});         // a lazy read brings the chain up to date
    EXPECT_EQ(engine::UpdateWorldMatrices(e), 1u);  // only b was left

    a1->SetParent(b, true);
    EXPECT_EQ(engine::UpdateWorldMatrices(e), 1u);
    ExpectNear(a1->position(), {10, 0, 0});

    b->localEulerAngles.z = 90;
    ExpectNear(a1->position(), {0, 10, 0});
}

}  // namespace
