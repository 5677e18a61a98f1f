// Renderers: sorting layers and tags by name, the parameter-name hash, what a camera draws and in which
// order, sprite bounds, line points, widths, colours and texture coordinates, and material offsets.
#include <gtest/gtest.h>

#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/node.h"
#include "engine/sorting_layers.h"
#include "engine/sprite_renderer.h"

namespace {

using namespace engine;

// The sorting layers and tags are static tables shared by every test in the process, so the
// fixture installs its layers before each test and empties both tables afterwards. A layer's id is
// its index in the list, counted after "Default" has been put in front: Battle_Map is 1,
// Battle_Effect 2 and UI_Top 3. The tests below rely on these numbers.
class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override { SortingLayer::SetLayers({"Battle_Map", "Battle_Effect", "UI_Top"}); }
    void TearDown() override {
        SortingLayer::SetLayers({});
        Tags::SetTags({});
    }
    // The test framework builds a new fixture object for each test, so nodes made by one test
    // cannot turn up in another's draw list or tag search.
    Engine e;
};

TEST_F(RendererTest, SortingLayersAndTagsAreLookedUpByName) {
    EXPECT_EQ(SortingLayer::layers(),
              (std::vector<std::string>{"Default", "Battle_Map", "Battle_Effect", "UI_Top"}));
    EXPECT_EQ(SortingLayer::NameToID("Default"), 0);
    EXPECT_EQ(SortingLayer::NameToID("Battle_Effect"), 2);
    // Names are matched with their case, and -1 marks an unknown one. It cannot be mistaken for a
    // layer, because ids start at 0.
    EXPECT_EQ(SortingLayer::NameToID("battle_effect"), -1);
    EXPECT_EQ(SortingLayer::IDToName(3), "UI_Top");
    EXPECT_EQ(SortingLayer::IDToName(4), "");
    SortingLayer::SetLayers({"A", "Default", "A"});  // "Default" stays first, repeats drop out
    EXPECT_EQ(SortingLayer::layers(), (std::vector<std::string>{"Default", "A"}));

    Tags::SetTags({"BattleCamera", "WorldRoot"});
    // "Untagged" was not in the list given to SetTags, yet it counts as known, as "Default" does
    // among the layers.
    EXPECT_TRUE(Tags::Exists("Untagged"));
    EXPECT_TRUE(Tags::Exists("WorldRoot"));
    EXPECT_FALSE(Tags::Exists("UIViewRoot"));
    Node* root = e.CreateNode("root");
    Node* camera = e.CreateNode("camera", root);
    camera->tag = "BattleCamera";
    EXPECT_EQ(FindNodeWithTag(e, "BattleCamera"), camera);
    // The tag is still set on the node; the search skips it because it is inactive.
    camera->SetActive(false);
    EXPECT_EQ(FindNodeWithTag(e, "BattleCamera"), nullptr);
}

TEST_F(RendererTest, RenderersTakeKnownSortingLayersOnly) {
    auto* r = e.CreateNode("n")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(r->sortingLayerName(), "Default");
    EXPECT_TRUE(r->SetSortingLayerName("Battle_Effect"));
    EXPECT_EQ(r->sortingLayerID(), 2);
    // A refused name or id returns false and leaves the earlier choice in place. Id 9 is refused
    // because the fixture's ids end at 3.
    EXPECT_FALSE(r->SetSortingLayerName("Nowhere"));
    EXPECT_FALSE(r->SetSortingLayerID(9));
    EXPECT_EQ(r->sortingLayerName(), "Battle_Effect");
}

TEST(StringToHash, IsFnv1aAndStable) {
    EXPECT_EQ(StringToHash(""), static_cast<int32_t>(0x811c9dc5u));
    // One round of the hash xors the byte 0x61 into 0x811c9dc5 and multiplies by 0x01000193; the
    // low 32 bits of the product are 0xe40c292c. The top bit is set, so the signed result is
    // negative, hence the cast.
    EXPECT_EQ(StringToHash("a"), static_cast<int32_t>(0xe40c292cu));
    // The right-hand string is joined at run time, which shows that the hash depends on the
    // characters and not on the literal's address.
    EXPECT_EQ(StringToHash("NormalDamage"), StringToHash(std::string("Normal") + "Damage"));
    EXPECT_NE(StringToHash("NormalDamage"), StringToHash("CritDamage"));
}

TEST_F(RendererTest, DrawListOrdersByLayerThenOrderThenDistance) {
    Node* camNode = e.CreateNode("camera");
    // The camera stands back at z = -10, so a sprite at z = 0 is 10 away and one at z = 20 is 30
    // away.
    camNode->localPosition = {0, 0, -10};
    auto* camera = camNode->AddComponent<Camera>();
    auto make = [this](const char* name, const char* layer, int order, float z, int nodeLayer = 0) {
        Node* n = e.CreateNode(name);
        n->localPosition = {0, 0, z};
        n->layer = nodeLayer;
        auto* r = n->AddComponent<SpriteRenderer>();
        r->SetSortingLayerName(layer);
        r->sortingOrder = order;
        return r;
    };
    // The lowest order of all still draws last, because the sorting layer is compared first. For
    // the same reason map, with order 100, comes before every Battle_Effect sprite.
    auto* top = make("top", "UI_Top", -5, 0);
    auto* nearEffect = make("nearEffect", "Battle_Effect", 1, 0);
    // Same layer and order as nearEffect, so distance decides: the farther sprite is drawn first
    // and the nearer one covers it.
    auto* farEffect = make("farEffect", "Battle_Effect", 1, 20);
    // This is the sprite nearest to the camera, yet order 0 puts it before both sprites of order
    // 1; distance only breaks ties.
    auto* lowOrder = make("lowOrder", "Battle_Effect", 0, -5);
    auto* map = make("map", "Battle_Map", 100, 0);
    auto* culled = make("culled", "UI_Top", 0, 0, 5);
    auto* line = e.CreateNode("line")->AddComponent<LineRenderer>();  // Default layer: first
    // The mask tests the node's layer number, not the sorting layer. Clearing bit 5 drops the
    // sprite whose node has layer 5 and keeps those on layer 0.
    camera->cullingMask = ~(1 << 5);
    EXPECT_EQ(CollectDrawList(e, *camera),
              (std::vector<Renderer*>{line, map, lowOrder, farEffect, nearEffect, top}));
    // A renderer leaves the list either by being disabled itself or by its node being inactive.
    top->SetEnabled(false);
    map->node().SetActive(false);
    EXPECT_EQ(CollectDrawList(e, *camera), (std::vector<Renderer*>{line, lowOrder, farEffect, nearEffect}));
    // With all bits set, layer 5 is drawn again. It comes last because it is in UI_Top and the
    // other sprite there is still disabled.
    camera->cullingMask = -1;
    EXPECT_EQ(CollectDrawList(e, *camera).back(), culled);
}

TEST_F(RendererTest, SpriteBoundsFollowPixelsPerUnit) {
    auto* r = e.CreateNode("n")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(r->localBounds(), (Rect{}));
    r->sprite = std::make_shared<Sprite>("Assets/UI/Icon.sprite", "Assets/UI/Atlas.png", Rect{0, 0, 200, 50});
    // 200 x 50 pixels become 2 x 0.5 units, so 100 pixels make one unit. The rectangle is centred
    // on the node, which puts its corner at (-1, -0.25).
    EXPECT_EQ(r->localBounds(), (Rect{-1, -0.25f, 2, 0.5f}));
}

TEST_F(RendererTest, LinePointsWidthsColoursAndTextureCoordinates) {
    Node* n = e.CreateNode("line");
    n->localPosition = {10, 0, 0};
    n->localScale = {2, 2, 2};
    auto* line = n->AddComponent<LineRenderer>();
    // The two segments are 3 and 1 long, 4 in total; the texture coordinates below follow from
    // these lengths.
    line->SetPositions({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}});
    EXPECT_EQ(line->positionCount(), 3);
    line->SetPosition(7, {9, 9, 9});  // out of range: ignored
    EXPECT_EQ(line->GetPosition(7), (Vector3{}));
    EXPECT_EQ(line->WorldPositions()[2], (Vector3{3, 1, 0}));  // world space: as given
    // The default mode stretches the texture once over the line: each coordinate is the distance
    // so far divided by the total, here 3 / 4 = 0.75 for the middle point. Tile mode leaves out
    // the division and gives 0, 3 and 4.
    EXPECT_EQ(line->TextureCoordinates(), (std::vector<float>{0, 0.75f, 1}));
    line->textureMode = LineRenderer::TextureMode::Tile;
    EXPECT_EQ(line->TextureCoordinates(), (std::vector<float>{0, 3, 4}));

    line->useWorldSpace = false;  // local points go through the node: moved by 10, scaled by 2
    // The x of 3 becomes 3 * 2 + 10 = 16. Lengths are taken after this transform, so the tiled
    // coordinates double from 3 and 4 to 6 and 8.
    EXPECT_EQ(line->WorldPositions()[1], (Vector3{16, 0, 0}));
    EXPECT_EQ(line->TextureCoordinates(), (std::vector<float>{0, 6, 8}));

    line->startWidth = 1;
    line->endWidth = 0;
    line->startColor = {1, 0, 0, 1};
    line->endColor = {0, 0, 1, 0};
    // Width runs linearly from start to end: 1 + (0 - 1) * 0.25 = 0.75. A position beyond 1 is
    // held at the end width, so it does not go negative.
    EXPECT_FLOAT_EQ(line->WidthAt(0.25f), 0.75f);
    EXPECT_EQ(line->ColorAt(0.5f), (Color{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(line->WidthAt(2), 0);

    // A single point has no segment to measure, so its one coordinate is 0. A negative count is
    // taken as 0 points.
    line->SetPositionCount(1);
    EXPECT_EQ(line->TextureCoordinates(), (std::vector<float>{0}));
    line->SetPositionCount(-3);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST(Material, MainTextureOffsetIsTheMainTexProperty) {
    auto shared = std::make_shared<Material>();
    shared->SetTextureOffset("_MainTex", {0.5f, -0.25f});
    EXPECT_EQ(shared->mainTextureOffset, (Vector2{0.5f, -0.25f}));
    shared->SetTextureScale("_MainTex", {2, 3});
    EXPECT_EQ(shared->GetTextureScale("_MainTex"), (Vector2{2, 3}));
    // Properties other than "_MainTex" are stored under their own names. A name that was never set
    // reads back as scale (1, 1), which leaves the texture unscaled.
    shared->SetTextureOffset("_MaskTex", {1, 1});
    EXPECT_EQ(shared->GetTextureOffset("_MaskTex"), (Vector2{1, 1}));
    EXPECT_EQ(shared->GetTextureScale("_Other"), (Vector2{1, 1}));
    auto own = shared->Clone();
    own->SetTextureOffset("_MainTex", {0, 0});
    EXPECT_EQ(shared->mainTextureOffset, (Vector2{0.5f, -0.25f}));  // the clone changes alone

    Material parsed;
    std::string error;
    // Failure is reported by the return value and the error text, which names the key. The array
    // has the right length here, so it is the type of its second element that is refused.
    EXPECT_FALSE(ParseMaterial(R"({"offset": [1, "x"]})", parsed, error));
    EXPECT_NE(error.find("\"offset\" must be an array of 2 numbers"), std::string::npos) << error;
    EXPECT_FALSE(ParseMaterial(R"({"texture": 3})", parsed, error));
    EXPECT_FALSE(ParseMaterial("[]", parsed, error));
}

}  // namespace
