// The scene layer seen from Lua: transforms, cameras, renderers and materials, skeletal animation with
// its callbacks, and the settings looked up by name.
#include "app/scene_bindings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/node.h"
#include "engine/skeleton_animation.h"
#include "engine/sorting_layers.h"
#include "engine/sprite_renderer.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "support/log_capture.h"

namespace {

using lua_test::Eval;

// Gives each test a fresh engine and Lua state with the scene bindings registered. Members are
// destroyed in reverse order, so the state goes before the engine whose nodes its scripts hold,
// and the log capture outlives both.
class SceneBindingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::RegisterSceneBindings(state);
        ASSERT_TRUE(state.Start());
    }
    void TearDown() override { state.Dispose(); }
    // Evaluates a Lua expression that must give a number. The -1 returned otherwise only avoids
    // reading an empty value: the EXPECT has already marked the test as failed, so even a test
    // that expects -1 cannot pass by accident.
    double Number(const std::string& expression) {
        auto v = Eval(state, expression);
        EXPECT_TRUE(v && v->number()) << expression;
        return v && v->number() ? *v->number() : -1;
    }
    testing_support::LogCapture log;
    engine::Engine engine;
    lua::State state;
};

TEST_F(SceneBindingsTest, TransformsWorldAndLocal) {
    // Everything is left in Lua globals, so that the checks below can read the results by name
    // after the chunk has ended.
    ASSERT_TRUE(state.DoString(R"lua(
        parent = Node.Create("parent", nil)
        parent.localPosition = Vector3.New(10, 0, 0)
        parent.localEulerAngles = Vector3.New(0, 0, 90)
        parent.localScale = Vector3.New(2, 2, 2)
        child = Node.Create("child", parent)
        child.localPosition = Vector3.New(1, 0, 0)
        world = child.position
        back = parent:InverseTransformPoint(world)
        loose = Node.Create("loose")
        loose.position = Vector3.New(3, 4, 0)
        loose:SetParent(parent, true)
        keptX, keptY = loose.position.x, loose.position.y
        named = parent:Find("child").name
        up = parent.up
    )lua"));
    // The child's local (1, 0, 0) is scaled by 2 to (2, 0, 0), turned 90 degrees about z to (0, 2,
    // 0) and moved by the parent's position to (10, 2, 0). InverseTransformPoint undoes these
    // steps and gives back x = 1.
    EXPECT_NEAR(Number("world.x"), 10, 1e-4);
    EXPECT_NEAR(Number("world.y"), 2, 1e-4);
    EXPECT_NEAR(Number("back.x"), 1, 1e-4);
    // SetParent with true keeps the world position, so the local one has to change: (3, 4) becomes
    // (2, 3.5) under this parent.
    EXPECT_NEAR(Number("keptX"), 3, 1e-4);
    EXPECT_NEAR(Number("keptY"), 4, 1e-4);
    EXPECT_EQ(Eval(state, "loose.parent == parent")->truthy(), true);
    EXPECT_EQ(Eval(state, "named")->string(), "child");
    // The parent's quarter turn about z carries the up direction (0, 1, 0) to (-1, 0, 0).
    EXPECT_NEAR(Number("up.x"), -1, 1e-4);
    EXPECT_EQ(Number("parent.childCount"), 2);
}

TEST_F(SceneBindingsTest, CamerasAndRenderers) {
    engine::SortingLayer::SetLayers({"Battle_Effect"});
    // The projection depends on the screen's shape, so the resolution is set before the script
    // asks the camera for points.
    engine::Screen::SetResolution(200, 100);
    ASSERT_TRUE(state.DoString(R"lua(
        cam = Node.Create("cam", nil):AddCamera()
        cam.fieldOfView = 90
        screen = cam:WorldToScreenPoint(Vector3.New(10, 0, 10))
        ray = cam:ScreenPointToRay(screen)
        line = Node.Create("line", nil):AddLineRenderer()
        line.positionCount = 2
        line:SetPosition(1, Vector3.New(0, 5, 0))
        line.startWidth = 0.25
        line.textureMode = LineTextureMode.Tile
        line.sortingLayerName = "Battle_Effect"
        line.sortingLayerName = "Nowhere"
        line.sortingOrder = 3
        sprite = Node.Create("sprite", nil):AddSpriteRenderer()
        sprite.flipX = true
        sprite.color = Color.New(1, 0, 0, 0.5)
    )lua"));
    // At depth 10 a 90 degree vertical field of view reaches 10 units up and down, and at 200x100
    // twice that, 20 units, to each side. So x = 10 lies halfway from the centre to the right
    // edge: 100 + 0.5 * 100 = 150. Height 0 is the middle, 50, and z carries the depth.
    EXPECT_NEAR(Number("screen.x"), 150, 1e-3);
    EXPECT_NEAR(Number("screen.y"), 50, 1e-3);
    EXPECT_NEAR(Number("screen.z"), 10, 1e-4);
    // The ray back through that pixel runs along (10, 0, 10), whose normalised x is the root of
    // 0.5.
    EXPECT_NEAR(Number("ray.direction.x"), std::sqrt(0.5), 1e-4);
    // The values set by the script are read from the C++ component itself, which shows that the
    // setters reach the engine and not just a Lua-side copy.
    auto* line = engine.FindNode("line")->GetComponent<engine::LineRenderer>();
    EXPECT_EQ(line->GetPosition(1), (engine::Vector3{0, 5, 0}));
    EXPECT_EQ(line->startWidth, 0.25f);
    EXPECT_EQ(line->textureMode, engine::LineRenderer::TextureMode::Tile);
    EXPECT_EQ(line->sortingLayerName(), "Battle_Effect");  // an unknown name changes nothing
    EXPECT_EQ(line->sortingOrder, 3);
    auto* sprite = engine.FindNode("sprite")->GetComponent<engine::SpriteRenderer>();
    EXPECT_TRUE(sprite->flipX);
    EXPECT_EQ(sprite->color, (engine::Color{1, 0, 0, 0.5f}));

    // A material taken from one renderer and given to another is the same shared object.
    auto shared = std::make_shared<engine::Material>();
    engine::Node* holder = engine.CreateNode("holder");
    holder->AddComponent<engine::LineRenderer>()->material = shared;
    engine::Node* other = engine.CreateNode("other");
    auto* otherLine = other->AddComponent<engine::LineRenderer>();
    ASSERT_TRUE(state.DoString(R"lua(
        function share(from, to)
            local m = from:GetLineRenderer().material
            m:SetTextureOffset("_MainTex", Vector2.New(0.5, 0))
            m.color = Color.New(0, 1, 0, 1)
            to:GetLineRenderer().material = m
        end
    )lua"));
    ASSERT_TRUE(state.Call("share", holder, other));
    // Comparing the shared pointers checks identity: a material with equal values but its own
    // storage would fail. The edits made in Lua must therefore show up in `shared` as well.
    EXPECT_EQ(otherLine->material, shared);
    EXPECT_EQ(shared->mainTextureOffset, (engine::Vector2{0.5f, 0}));
    EXPECT_EQ(shared->color, (engine::Color{0, 1, 0, 1}));
    // Sorting layers are set through a static function and not on a fixture member, so they would
    // carry over into the next test of the process.
    engine::SortingLayer::SetLayers({});
    engine::Application::Reset();
}

TEST_F(SceneBindingsTest, SettingsByName) {
    engine::SortingLayer::SetLayers({"Battle_Map", "UI_Top"});
    engine::Tags::SetTags({"BattleCamera"});
    // Ids follow the order of the list and start at 1, so the second name has id 2; an unknown
    // name gives -1.
    EXPECT_EQ(Number("SortingLayer.NameToID('UI_Top')"), 2);
    EXPECT_EQ(Number("SortingLayer.NameToID('Nope')"), -1);
    EXPECT_EQ(Eval(state, "SortingLayer.IDToName(1)")->string(), "Battle_Map");
    EXPECT_TRUE(Eval(state, "Tags.Exists('BattleCamera')")->truthy());
    // Lua and C++ must produce the same hash, or a name hashed on one side would not match on the
    // other.
    EXPECT_EQ(Number("AnimationHash.StringToHash('NormalDamage')"), engine::StringToHash("NormalDamage"));
    // A path that climbs out with .. gives nil instead of a Lua error, and the reason is logged
    // exactly once.
    EXPECT_TRUE(Eval(state, "Resources.Instantiate('../x') == nil")->truthy());
    EXPECT_EQ(log.Count("Resources.Instantiate ../x: resources: unsafe path \"../x\""), 1);
    engine::SortingLayer::SetLayers({});
    engine::Tags::SetTags({});
}

// The arm sits 10 units along x from the root. "swing" lasts 1 s and has its event half way,
// "idle" lasts 2 s. The key of the "hit" event gives only a string, so its number, 7, has to come
// from the event's definition.
constexpr const char* kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}],
  "slots": [{"name": "body", "bone": "root", "attachment": "a"}],
  "skins": {"default": {"body": {"a": {"image": "a"}}}, "red": {"body": {"a": {"image": "red"}}}},
  "events": {"hit": {"int": 7}},
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
              "events": [{"time": 0.5, "name": "hit", "string": "s"}]},
    "idle": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}}}
  }
})";

TEST_F(SceneBindingsTest, SkeletalAnimationWithLuaCallbacks) {
    auto data = std::make_shared<engine::SkeletonData>();
    std::string error;
    ASSERT_TRUE(engine::ParseSkeletonData(kSkeleton, "unit.skeleton", *data, error)) << error;
    engine::Node* unit = engine.CreateNode("unit");
    unit->AddComponent<engine::SkeletonAnimation>()->SetSkeletonData(data);
    // The listener records first and then, on the end of "swing", starts "idle" from inside the
    // callback, so animations may be changed while events are being delivered. The failed
    // SetAnimation and SetSkin calls must leave "swing" playing and the red skin in place.
    ASSERT_TRUE(state.DoString(R"lua(
        heard = {}
        function watch(node)
            anim = node:GetSkeletonAnimation()
            listener = anim:AddListener(function(kind, track, name, event, i, f, s)
                heard[#heard + 1] = kind .. " " .. name .. (event and (" " .. event .. " " .. i .. " " .. s) or "")
                if kind == "complete" and name == "swing" then anim:SetAnimation(0, "idle", true) end
            end)
            played = anim:SetAnimation(0, "swing", false)
            missing = anim:SetAnimation(0, "nope", false)
            anim:AddAnimation(1, "idle", true, 0)
            skinned = anim:SetSkin("red")
            unskinned = anim:SetSkin("blue")
            anim.timeScale = 2
        end
    )lua"));
    ASSERT_TRUE(state.Call("watch", unit));
    EXPECT_TRUE(Eval(state, "played")->truthy());
    EXPECT_FALSE(Eval(state, "missing")->truthy());
    EXPECT_TRUE(Eval(state, "skinned")->truthy());
    EXPECT_FALSE(Eval(state, "unskinned")->truthy());
    EXPECT_EQ(Eval(state, "anim.skinName")->string(), "red");
    engine.Step(0.25);  // twice as fast: half way through
    // Rotation turns the arm about its own origin, so its position stays at x = 10 throughout the
    // swing.
    EXPECT_NEAR(Number("anim:GetBoneWorldPosition('arm').x"), 10, 1e-4);
    // With timeScale 2 this second step brings "swing" to 1 s, its end. The callback then puts
    // "idle" on track 0.
    engine.Step(0.25);
    EXPECT_EQ(Eval(state, "anim:GetCurrentAnimation(0)")->string(), "idle");
    // The first two starts come from the script itself, for tracks 0 and 1. On the switch, the new
    // animation's start is heard before the old one's end. The "idle" on track 1 has reached only
    // 1 of its 2 s and so reports no completion.
    EXPECT_EQ(Eval(state, "table.concat(heard, ', ')")->string(),
              "start swing, start idle, event swing hit 7 s, complete swing, start idle, end swing");
    EXPECT_TRUE(Eval(state, "anim:GetBoneWorldPosition('tail') == nil")->truthy());
    ASSERT_TRUE(state.DoString("fx = Node.Create('fx', nil); follower = fx:AddBoneFollower(anim, 'arm')"));
    // No frame is stepped after the follower is added: it has to take the bone's position at once.
    EXPECT_NEAR(Number("fx.position.x"), 10, 1e-4);
    EXPECT_EQ(Eval(state, "follower.boneName")->string(), "arm");
    // The listener goes first and the list is emptied before ClearTracks, so an entry could only
    // come from a listener still being called.
    ASSERT_TRUE(state.DoString("anim:RemoveListener(listener); heard = {}; anim:ClearTracks()"));
    EXPECT_EQ(Number("#heard"), 0);
}

}  // namespace
