/*
 * Checks how NodeWrapper and Loader3D hold a node that belongs to the engine. A target is set
 * together with a flag for cloning materials; then the target is cleared, its wrapper disposed or
 * the node destroyed, and the tests look at what remains. The node must outlive the hold on it,
 * and a wrapper must notice when its node is gone.
 */
#include "ui/node_wrapper.h"

#include <gtest/gtest.h>

#include "engine/sprite_renderer.h"
#include "ui/graph.h"
#include "ui/loader_3d.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

TEST_F(UITest, WrapperHostsANodeInAGraphWithoutOwningIt) {
    auto graph = std::make_shared<ui::Graph>();
    graph->SetScale(2, 3);
    auto wrapper = std::make_shared<ui::NodeWrapper>();
    wrapper->SetZ(1000);
    engine::Node* hero = engine.CreateNode("Hero01");
    wrapper->SetTarget(hero, true);
    wrapper->SetSupportStencil(true);
    graph->SetWrapper(wrapper);
    EXPECT_EQ(graph->wrapper(), wrapper.get());
    EXPECT_EQ(wrapper->target(), hero);
    EXPECT_TRUE(wrapper->cloneMaterials());

    auto other = std::make_shared<ui::NodeWrapper>();
    graph->SetWrapper(other);  // replaces the first, which keeps its target
    EXPECT_EQ(graph->wrapper(), other.get());
    EXPECT_FALSE(wrapper->parent());

    // The first wrapper still targets hero here, so this covers disposal with a live target.
    wrapper->Dispose();
    EXPECT_FALSE(hero->IsDestroyed());
    engine::Node* gone = engine.CreateNode("Gone");
    other->SetTarget(gone, false);
    engine.DestroyImmediate(gone);
    EXPECT_FALSE(other->target());  // a destroyed node reads as none
}

TEST_F(UITest, Loader3DKeepsItsTargetAndSize) {
    ui::Loader3D loader;
    engine::Node* model = engine.CreateNode("Model");
    loader.SetTarget(model, false, 100, 100);
    EXPECT_EQ(loader.target(), model);
    EXPECT_EQ(loader.targetSize(), (engine::Vector2{100, 100}));
    loader.SetTarget(nullptr, false, 100, 100);
    EXPECT_FALSE(loader.target());
    EXPECT_FALSE(model->IsDestroyed());
}

TEST_F(UITest, CloningMaterialsGivesTheTargetsRenderersTheirOwn) {
    auto shared = std::make_shared<engine::Material>();
    engine::Node* hero = engine.CreateNode("Hero");
    engine::Node* weapon = engine.CreateNode("Weapon", hero);
    auto* body = hero->AddComponent<engine::SpriteRenderer>();
    auto* blade = weapon->AddComponent<engine::SpriteRenderer>();
    body->material = blade->material = shared;

    // With the flag off the renderer keeps the very same material, which also proves it is still
    // shared before the cloning below.
    ui::NodeWrapper kept;
    kept.SetTarget(hero, false);
    EXPECT_EQ(body->material, shared);

    ui::Loader3D loader;
    loader.SetTarget(hero, true, 100, 100);
    ASSERT_TRUE(body->material && blade->material);
    EXPECT_NE(body->material, shared);
    EXPECT_NE(blade->material, shared);
    // Cloning goes by renderer, not by material: two renderers that shared one material end up
    // with two copies, including the one on the child node.
    EXPECT_NE(body->material, blade->material);
    // Red sets the copy's green to 0, so a green of 1 in the shared material shows that the colour
    // was not written through.
    body->material->color = {1, 0, 0, 1};
    EXPECT_EQ(shared->color.g, 1) << "the shared material is left as it was";
}

}  // namespace
}  // namespace ui_test
