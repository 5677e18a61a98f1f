// Scene objects drawn by the screen's cameras and inside the UI: skeleton attachments at their bones
// (pictures from a loaded bundle), and the UI's 3D-object wrappers and 3D loaders showing their object
// inside their rectangle through a camera of their own.
#include <gtest/gtest.h>

#include "engine/asset_bundle.h"
#include "engine/bundle_writer.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "render/image_lookup.h"
#include "render/screen_painter.h"
#include "render/ui_painter.h"
#include "scene_fixture.h"
#include "ui/loader_3d.h"
#include "ui/node_wrapper.h"

namespace {

using namespace render_test;

// The arm bone lies 3 along x from the root, turned 90° counter-clockwise; the hand's picture sits on it.
// "lost" names a picture that no bundle holds.
constexpr const char* kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3, "rotation": 90}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}, {"name": "lost", "bone": "root", "attachment": "lost"}],
  "skins": {"default": {
    "hand": {"hand": {"image": "Assets/Test/hand.png", "width": 2, "height": 2}},
    "lost": {"lost": {"image": "Assets/Test/none.png", "x": -6, "width": 2, "height": 2}}
  }},
  "animations": {"lift": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 2}]}}}}
})";

// Draws scene objects with the real painters and measures the red, green and blue pixels that come
// out. Skeleton tests use the screen camera, where 10 pixels are one world unit and the origin is
// pixel (100, 50); a picture is found by its path in a loaded bundle. UI tests hang an object in a
// wrapper or loader and paint the UI tree, which draws the object through a target camera. Boxes
// are compared with a tolerance of one pixel, because edges may be rounded either way.
class SkeletonDrawingTest : public SceneTest {
  protected:
    SkeletonDrawingTest() {
        // The hand: red top half, blue bottom half, in a bundle as the content build writes it.
        const auto hand =
            MakeTexture("Assets/Test/hand.png", 8, 8, [](int, int y) { return y < 4 ? kRed : kBlue; });
        // Row 0 is the top of the picture, so y < 4 is the upper half; two colours make a wrong
        // turn visible.
        std::string png, bytes, error;
        EXPECT_TRUE(engine::EncodePng(hand->image(), png, error)) << error;
        engine::BundleWriter writer;
        EXPECT_TRUE(writer.Add("Assets/Test/hand.png", engine::AssetType::Texture, png, error)) << error;
        EXPECT_TRUE(writer.Write(bytes, error)) << error;
        bundle = engine::AssetBundle::LoadFromMemory(bytes, "units.bundle", &error);
        EXPECT_TRUE(bundle) << error;

        auto data = std::make_shared<engine::SkeletonData>();
        EXPECT_TRUE(engine::ParseSkeletonData(kSkeleton, "Hand.skeleton", *data, error)) << error;
        AddCamera(engine);
        engine::Node* unit = engine.CreateNode("unit");
        unit->localPosition = {-2, 0, 0};  // the arm bone at (1, 0): pixel (110, 50)
        skeleton = unit->AddComponent<engine::SkeletonAnimation>();
        skeleton->SetSkeletonData(data);
        skeleton->Advance(0);
    }
    ~SkeletonDrawingTest() override {
        // A test may already have unloaded the bundle and let go of it.
        if (bundle) bundle->Unload(true);
    }

    std::shared_ptr<engine::AssetBundle> bundle;
    engine::SkeletonAnimation* skeleton = nullptr;
};

TEST_F(SkeletonDrawingTest, AttachmentIsDrawnAtItsBoneTurnedWithIt) {
    const render::Frame& frame = render::ScreenPainter::Paint();
    // Turned a quarter counter-clockwise, the picture's top (red) faces left.
    EXPECT_TRUE(Near(frame.At(104, 50), kRed));
    EXPECT_TRUE(Near(frame.At(116, 50), kBlue));
    const Lit lit = PixelsOf(frame, kRed);
    // The picture is 2 x 2 units, 20 x 20 pixels around (110, 50): columns 100 to 119, rows 40 to
    // 59. Red fills the left half over the full height.
    EXPECT_NEAR(lit.left, 100, 1);
    EXPECT_NEAR(lit.top, 40, 1);
    EXPECT_NEAR(lit.bottom, 59, 1);
    // The skeleton has two slots, but the one without a picture is not counted as an attachment.
    EXPECT_EQ(render::ScreenPainter::scene().stats().attachments, 1);

    // The bone moves up 2 units over the animation; the picture goes with it.
    ASSERT_TRUE(skeleton->state()->SetAnimation(0, "lift", false));
    // At time 1 the key is y = 2, so the centre moves 20 pixels up, to row 30. Row 55 lay inside
    // the old box and must be black again.
    skeleton->Advance(1);
    const render::Frame& lifted = render::ScreenPainter::Paint();
    EXPECT_TRUE(Near(lifted.At(104, 30), kRed));
    EXPECT_TRUE(Near(lifted.At(104, 55), kBlack));
    EXPECT_EQ(PixelsOf(lifted, kRed).top, lit.top - 20);
}

TEST_F(SkeletonDrawingTest, AttachmentWhosePictureNoBundleHoldsDrawsAPlaceholder) {
    render::ScenePainter painter;
    // Drawn twice on purpose: the placeholder count starts again with each frame and stays 1,
    // while the message is logged for the first frame and not repeated.
    DrawScene(painter, engine);
    const render::Frame frame = DrawScene(painter, engine);
    // The root's -2 and the picture's -6 make -8 units, so x = 100 - 80 = 20.
    const auto p = frame.At(20, 50);  // the root at -2, the picture 6 further left
    EXPECT_GT(p.r, 60);
    EXPECT_GT(p.b, 60);
    EXPECT_EQ(painter.stats().placeholders, 1);
    EXPECT_EQ(log.Count("picture Assets/Test/none.png cannot be shown in the scene"), 1);

    bundle->Unload(true);  // the hand's picture goes with its bundle
    // Dropping the pointer keeps the destructor from unloading the bundle a second time.
    bundle.reset();
    DrawScene(painter, engine);
    // The hand has now joined the lost picture, so an image found in an earlier frame must not be
    // used after its bundle has gone.
    EXPECT_EQ(painter.stats().placeholders, 2);
}

TEST_F(SkeletonDrawingTest, PicturesComeFromSpritesAndTexturesAndABrokenOneIsTriedOnce) {
    // A sprite of the hand's top half, and one whose texture no bundle holds (its load fails).
    std::string bytes, error;
    engine::BundleWriter writer;
    ASSERT_TRUE(writer.Add("Assets/Test/top.sprite", engine::AssetType::Sprite,
                           R"({"texture": "Assets/Test/hand.png", "rect": [0, 0, 8, 4]})", error))
        << error;
    // Adding this sprite succeeds although its texture exists nowhere; the failure comes when it
    // is loaded.
    ASSERT_TRUE(writer.Add("Assets/Test/orphan.sprite", engine::AssetType::Sprite,
                           R"({"texture": "Assets/Test/gone.png", "rect": [0, 0, 8, 8]})", error))
        << error;
    ASSERT_TRUE(writer.Write(bytes, error)) << error;
    auto sprites = engine::AssetBundle::LoadFromMemory(bytes, "sprites.bundle", &error);
    ASSERT_TRUE(sprites) << error;

    render::ImageLookup lookup;
    const render::ImageLookup::Found top = lookup.Find("Assets/Test/top.sprite");
    ASSERT_TRUE(top.texture);
    // The sprite and its texture lie in different bundles: the fixture's bundle holds hand.png and
    // must stay loaded.
    EXPECT_EQ(top.texture->name(), "Assets/Test/hand.png");
    // A sprite's path gives its own rectangle within the texture, a texture's path the whole
    // picture.
    EXPECT_EQ(top.region, (engine::Rect{0, 0, 8, 4}));
    EXPECT_EQ(lookup.Find("Assets/Test/hand.png").region, (engine::Rect{0, 0, 8, 8}));
    // Counting from here leaves out whatever was logged earlier, so the two orphan lookups must
    // add exactly one line.
    const size_t logged = log.lines().size();
    EXPECT_FALSE(lookup.Find("Assets/Test/orphan.sprite").texture);
    EXPECT_FALSE(lookup.Find("Assets/Test/orphan.sprite").texture);
    EXPECT_EQ(log.lines().size(), logged + 1) << "the failed load is logged once";
    // Asked after the line count was checked, so this test says nothing about whether an unknown
    // path is logged.
    EXPECT_FALSE(lookup.Find("Assets/Test/unknown.png").texture);
    sprites->Unload(true);
}

class SceneInUITest : public SceneTest {
  protected:
    SceneInUITest() {
        top = Top(200, 100);
        // The graph covers x 50 to 150 and y 20 to 80, with its centre at (100, 50); the expected
        // boxes below are worked out from it. Its dark grey is near none of the test colours.
        graph = Box(50, 20, 100, 60, {0.2f, 0.2f, 0.2f, 1});
        top->AddChild(graph);
    }

    // A red sprite of `size` units placed the way the prefab loader places a wrapper's object.
    engine::Node* Object(float size, engine::Vector3 position = {0, 0, 1000}) {
        engine::SpriteRenderer* sprite = AddSprite(engine, "object", position, size, kRed);
        sprite->node().localEulerAngles = {0, 180, 0};
        return &sprite->node();
    }

    int TargetCameras() const {
        int count = 0;
        // Target cameras are told apart by their node's name. Destroyed nodes are skipped, as one
        // may still be among the roots.
        for (const auto& root : engine.roots())
            if (root->name() == "UI target camera" && !root->IsDestroyed()) ++count;
        return count;
    }

    render::UIPainter painter;
    std::shared_ptr<ui::UIComponent> top;
    std::shared_ptr<ui::Graph> graph;
};

TEST_F(SceneInUITest, WrapperShowsItsObjectInsideItsGraph) {
    struct Case {
        const char* name;
        float size;
        engine::Vector3 position;
        float scale;
        int left, top, right, bottom;  // the red box
    };
    // Size 40 around (100, 50) gives 80 to 119 by 30 to 69. Moving by (10, 10) adds 10 to x and
    // takes 10 from y, since world y points up and pixel y down. Scale 2 doubles the centre to
    // (200, 100) and the size to 80: 160 to 239 by 60 to 139. Size 500 would cover everything, so
    // the graph's own box is left.
    const Case cases[] = {
        {"centred in the graph, a world unit a UI unit", 40, {0, 0, 1000}, 1, 80, 30, 119, 69},
        {"its position moves it right and up", 40, {10, 10, 1000}, 1, 90, 20, 129, 59},
        {"the UI's scale scales it", 40, {0, 0, 1000}, 2, 160, 60, 239, 139},
        {"cut by the graph's rectangle", 500, {0, 0, 1000}, 1, 50, 20, 149, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* object = Object(c.size, c.position);
        auto wrapper = std::make_shared<ui::NodeWrapper>();
        wrapper->SetZ(1000);
        wrapper->SetTarget(object, false);
        graph->SetWrapper(wrapper);
        // The frame grows with the scale, so the whole 200 x 100 tree fits into it in every case.
        const render::Frame frame =
            painter.Paint(*top, c.scale, static_cast<int>(200 * c.scale), static_cast<int>(100 * c.scale));
        const Lit lit = PixelsOf(frame, kRed);
        EXPECT_NEAR(lit.left, c.left, 1);
        EXPECT_NEAR(lit.top, c.top, 1);
        EXPECT_NEAR(lit.right, c.right, 1);
        EXPECT_NEAR(lit.bottom, c.bottom, 1);
        EXPECT_EQ(painter.stats().sceneObjects, 1);
        EXPECT_EQ(painter.sceneStats().sprites, 1);
        // Removed at once, so the next case's object is the one red thing in the scene.
        engine.DestroyImmediate(object);
    }
}

TEST_F(SceneInUITest, LoaderFitsItsTargetSizeIntoItsRectangle) {
    auto loader = std::make_shared<ui::Loader3D>();
    loader->SetPosition(20, 20);
    loader->SetSize(60, 40);
    top->AddChild(loader);
    // 100 x 100 units fitted into 60 x 40: 0.4 pixels per unit, a 40 x 40 box centred on (50, 40).
    loader->SetTarget(Object(100, {0, 0, 0}), false, 100, 100);
    const Lit lit = PixelsOf(painter.Paint(*top, 1, 200, 100), kRed);
    // The height decides the fit: 40 / 100 is less than 60 / 100. Rows 20 to 59 are filled, and 10
    // columns stay free on either side of 30 to 69.
    EXPECT_NEAR(lit.left, 30, 1);
    EXPECT_NEAR(lit.top, 20, 1);
    EXPECT_NEAR(lit.right, 69, 1);
    EXPECT_NEAR(lit.bottom, 59, 1);
}

TEST_F(SceneInUITest, ObjectLiesBetweenTheUIBeforeAndAfterIt) {
    auto wrapper = std::make_shared<ui::NodeWrapper>();
    wrapper->SetTarget(Object(40), false);
    graph->SetWrapper(wrapper);
    top->AddChild(Box(0, 0, 90, 100, kGreen));  // drawn after the graph: over the object's left part
    const render::Frame frame = painter.Paint(*top, 1, 200, 100);
    // The object covers columns 80 to 119 and the green box ends at 89, so column 85 is under both
    // and must show the later one. Column 130 is past the object but still in the graph.
    EXPECT_TRUE(Near(frame.At(85, 50), kGreen));
    EXPECT_TRUE(Near(frame.At(100, 50), kRed));
    EXPECT_TRUE(Near(frame.At(130, 50), {0.2f, 0.2f, 0.2f, 1})) << "the graph around it";

    wrapper->SetAlpha(0.5f);
    // Half of red over the grey graph: 0.5 * 1 + 0.5 * 0.2 = 0.6 for red, and 0.5 * 0.2 = 0.1 for
    // green and blue.
    EXPECT_TRUE(Near(painter.Paint(*top, 1, 200, 100).At(100, 50), {0.6f, 0.1f, 0.1f, 1}));
    // An inactive target draws nothing, though the wrapper still holds it, so the graph's grey
    // shows again.
    wrapper->target()->SetActive(false);
    EXPECT_TRUE(Near(painter.Paint(*top, 1, 200, 100).At(100, 50), {0.2f, 0.2f, 0.2f, 1}));
}

TEST_F(SceneInUITest, WrapperDrawsItsObjectsSubtreeAlone) {
    engine::Node* object = Object(40);
    engine::SpriteRenderer* child = AddSprite(engine, "child", {}, 10, kGreen);
    // With false the child keeps its local position, here zero, which puts it at the object's
    // centre.
    child->node().SetParent(object, false);  // at the object's centre
    // Both sprites share one centre, so the sorting order decides that the child is drawn over its
    // parent.
    child->sortingOrder = 1;
    // At x = 30 and the same depth it would cover columns 110 to 149, inside the graph's
    // rectangle. Clipping could not hide it, so no blue pixels means that the wrapper draws its
    // own subtree and nothing more.
    AddSprite(engine, "elsewhere in the scene", {30, 0, 1000}, 40, kBlue);
    auto wrapper = std::make_shared<ui::NodeWrapper>();
    wrapper->SetTarget(object, false);
    graph->SetWrapper(wrapper);
    const render::Frame frame = painter.Paint(*top, 1, 200, 100);
    EXPECT_TRUE(Near(frame.At(100, 50), kGreen));
    EXPECT_TRUE(Near(frame.At(85, 50), kRed));
    EXPECT_EQ(PixelsOf(frame, kBlue).count, 0);
    EXPECT_EQ(painter.sceneStats().sprites, 2);
}

TEST_F(SceneInUITest, TargetCamerasStayOffTheScreenAndGoWithTheirWrapper) {
    auto wrapper = std::make_shared<ui::NodeWrapper>();
    wrapper->SetTarget(Object(40), false);
    graph->SetWrapper(wrapper);
    // ScreenPainter paints what hangs under the UI root, so the tree must be added there; the
    // other UI tests hand their tree to a painter directly.
    ui::UIRoot::Instance().AddChild(top);
    render::ScreenPainter::Paint();
    EXPECT_EQ(render::ScreenPainter::painter().stats().sceneObjects, 1);
    EXPECT_EQ(TargetCameras(), 1);
    EXPECT_EQ(render::ScreenPainter::scene().stats().cameras, 0) << "the screen has no camera of its own";
    // The target camera exists at this point, as counted above, but is left out of the list of
    // scene cameras; otherwise its object would be drawn on the screen as well.
    EXPECT_TRUE(engine::Camera::AllCameras(engine).empty());

    render::ScreenPainter::Paint();
    EXPECT_EQ(TargetCameras(), 1) << "one camera per wrapper, kept from frame to frame";
    graph->SetWrapper(nullptr);
    // Taking the wrapper away is followed by a paint and a frame of the engine before the count,
    // so the camera need not vanish inside SetWrapper.
    render::ScreenPainter::Paint();
    Step(0.1);
    EXPECT_EQ(TargetCameras(), 0);
}

}  // namespace
