// The scene under the UI on the screen: what the sorting puts on top, cameras in depth order with their
// clear colours and culling masks, sprites inside their projected rectangles through orthographic and
// perspective cameras, flips, and lines in their colours, widths and textures.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "render/screen_painter.h"
#include "scene_fixture.h"

namespace {

using namespace render_test;
using engine::Vector3;

// The expected pixels below rest on one mapping: the world's origin is at pixel (100, 50), and the
// orthographic camera gives 10 pixels to a unit. World y grows upwards but frame rows grow
// downwards, so the point (3, 1) lands on pixel (130, 40).
class ScenePainterTest : public SceneTest {};

// Three keys are compared in turn: the sorting layer, the order in the layer, then the distance
// from the camera. A later key counts only when the earlier ones are equal. Each case gets an
// engine of its own, so no sprite of the case before is left in the picture.
TEST_F(ScenePainterTest, SortingDecidesWhatIsOnTop) {
    struct Case {
        const char* name;
        const char* redLayer;
        int redOrder;
        float redZ;
        const char* blueLayer;
        int blueOrder;
        float blueZ;
        bool redOnTop;
    };
    // The cases where two keys disagree fix their rank. In the second, red's order 9 loses to
    // blue's layer; in the third, red at z 5 is farther away than blue at z 0 and still wins with
    // order 2 against 1.
    const Case cases[] = {
        {"the higher sorting layer is on top", "Front", 0, 0, "Back", 5, 0, true},
        {"a lower layer stays under whatever its order", "Back", 9, 0, "Front", 0, 0, false},
        {"in one layer the higher order is on top", "Back", 2, 5, "Back", 1, 0, true},
        {"with equal order the nearer is on top", "Back", 0, -2, "Back", 0, 3, true},
        {"with equal order the farther is under", "Back", 0, 4, "Back", 0, 1, false},
        {"the layer goes before the distance", "Front", 0, 8, "Back", 0, -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        AddCamera(e);
        // Red covers x -3..1 and blue -1..3: they overlap around the screen's centre.
        auto* red = AddSprite(e, "red", {-1, 0, c.redZ}, 4, kRed);
        auto* blue = AddSprite(e, "blue", {1, 0, c.blueZ}, 4, kBlue);
        red->SetSortingLayerName(c.redLayer);
        red->sortingOrder = c.redOrder;
        blue->SetSortingLayerName(c.blueLayer);
        blue->sortingOrder = c.blueOrder;

        const render::Frame& frame = render::ScreenPainter::Paint();
        // Red covers pixels 70 to 110 and blue 90 to 130, so 100 is in the overlap while 75 and
        // 125 belong to one sprite each. Row 10 is four units above the centre and the sprites
        // reach only two, so neither covers it.
        EXPECT_TRUE(Near(frame.At(100, 50), c.redOnTop ? kRed : kBlue));
        EXPECT_TRUE(Near(frame.At(75, 50), kRed));
        EXPECT_TRUE(Near(frame.At(125, 50), kBlue));
        EXPECT_TRUE(Near(frame.At(100, 10), kBlack));
        EXPECT_EQ(render::ScreenPainter::scene().stats().sprites, 2);
    }
}

TEST_F(ScenePainterTest, CamerasDrawInDepthOrderWithTheirClearColourAndCullingMask) {
    engine::Engine e;
    engine::Camera* back = AddCamera(e);
    back->backgroundColor = {0, 0.5f, 0, 0};  // painted opaque: the screen has no transparency
    // The mask has one bit for each layer, so 1 << 0 takes in layer 0 alone and 1 << 3 below takes
    // in layer 3. A sprite whose layer is not set to 3 must therefore come from the back camera.
    back->cullingMask = 1 << 0;
    engine::Camera* front = AddCamera(e);
    front->depth = 1;
    front->clearFlags = engine::Camera::ClearFlags::Depth;  // keeps what the first camera drew
    front->cullingMask = 1 << 3;
    AddSprite(e, "seen by the back camera", {-5, 0, 0}, 2, kRed);
    auto* onLayer3 = AddSprite(e, "seen by the front camera", {5, 0, 0}, 2, kBlue);
    onLayer3->node().layer = 3;
    // The front camera draws later, over the back camera's sprite.
    AddSprite(e, "under", {0, 0, 0}, 2, kRed);
    AddSprite(e, "over", {0, 0, 0}, 2, kBlue)->node().layer = 3;

    const render::Frame& frame = render::ScreenPainter::Paint();
    // The corner is touched by no sprite, so it shows the back camera's clear colour, which the
    // front camera must leave in place. Alpha is 255 although the background colour has alpha 0.
    EXPECT_EQ(frame.At(5, 5).a, 255);
    EXPECT_TRUE(Near(frame.At(5, 5), {0, 0.5f, 0, 1}));
    EXPECT_TRUE(Near(frame.At(50, 50), kRed));
    EXPECT_TRUE(Near(frame.At(150, 50), kBlue));
    EXPECT_TRUE(Near(frame.At(100, 50), kBlue));
    EXPECT_EQ(render::ScreenPainter::scene().stats().cameras, 2);

    // Without the front camera, nothing draws layer 3: "over" disappears and the red sprite
    // beneath it shows at the centre.
    front->SetEnabled(false);
    EXPECT_TRUE(Near(render::ScreenPainter::Paint().At(100, 50), kRed));
    // With both cameras off, the green of the earlier pictures must not remain, so a frame that no
    // camera clears still has to start out black.
    back->clearFlags = engine::Camera::ClearFlags::Nothing;
    back->SetEnabled(false);
    EXPECT_TRUE(Near(render::ScreenPainter::Paint().At(5, 5), kBlack)) << "no camera: the screen is black";
}

// The expected rectangle comes from the camera's own projection rather than from fixed numbers, so
// the painter and WorldToScreenPoint must agree. In the first case the sprite spans x 2..4 and y
// 0..2, which gives pixels 120 to 140 across and 30 to 50 down.
TEST_F(ScenePainterTest, SpritePixelsLieInsideTheirProjectedRectangle) {
    struct Case {
        const char* name;
        bool orthographic;
        Vector3 cameraPosition, cameraAngles, spritePosition, spriteAngles, spriteScale;
    };
    const Case cases[] = {
        {"orthographic", true, {0, 0, -10}, {}, {3, 1, 0}, {}, {1, 1, 1}},
        {"orthographic, sprite turned and scaled", true, {0, 0, -10}, {}, {-4, 0, 5}, {0, 0, 30}, {2, 1, 1}},
        {"orthographic, camera moved", true, {2, -1, -10}, {}, {2, -1, 0}, {}, {1, 1, 1}},
        {"perspective", false, {0, 0, -10}, {}, {2, 1, 0}, {}, {1, 1, 1}},
        {"perspective, farther is smaller", false, {0, 0, -10}, {}, {2, 1, 10}, {}, {1, 1, 1}},
        {"perspective, camera turned", false, {0, 0, -10}, {0, 10, 0}, {0, 0, 0}, {}, {1, 1, 1}},
        {"perspective, sprite turned away", false, {0, 0, -6}, {}, {0, 0, 0}, {0, 60, 0}, {2, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        engine::Camera* camera = AddCamera(e, c.orthographic);
        camera->node().localPosition = c.cameraPosition;
        camera->node().localEulerAngles = c.cameraAngles;
        auto* sprite = AddSprite(e, "sprite", c.spritePosition, 2, kWhite);
        sprite->node().localEulerAngles = c.spriteAngles;
        sprite->node().localScale = c.spriteScale;

        // The corners through the camera's own mapping (y up from the bottom edge).
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        // The sprite is 2 units wide, so its corners are at 1 and -1 in local space, and
        // TransformPoint adds the turn, scale and position. All four are needed: once the sprite
        // is turned, any of them can be the outermost. The second case reaches 2 cos 30° + sin 30°
        // = 2.23 units to either side of its centre.
        for (const Vector3 corner :
             {Vector3{-1, -1, 0}, Vector3{1, -1, 0}, Vector3{1, 1, 0}, Vector3{-1, 1, 0}}) {
            const Vector3 s = camera->WorldToScreenPoint(sprite->node().TransformPoint(corner));
            left = std::min(left, s.x);
            right = std::max(right, s.x);
            // WorldToScreenPoint counts y from the bottom edge and the frame counts rows from the
            // top, hence the subtraction from the height.
            top = std::min(top, kScreenHeight - s.y);
            bottom = std::max(bottom, kScreenHeight - s.y);
        }
        const Lit lit = LitPixels(render::ScreenPainter::Paint());
        // With hardly a lit pixel the bounds below would mean nothing, so the test stops here.
        ASSERT_GT(lit.count, 20);
        EXPECT_NEAR(lit.left, left, 1.5);
        // The right and bottom bounds name the last lit pixel, while the projected edge lies after
        // it: a sprite that ends at 140 has 139 as its last pixel. The tolerance leaves room for
        // rounding and for the thin tips of turned sprites.
        EXPECT_NEAR(lit.right + 1, right, 1.5);
        EXPECT_NEAR(lit.top, top, 1.5);
        EXPECT_NEAR(lit.bottom + 1, bottom, 1.5);
    }
}

// Pixel (70, 20) is one unit in from the sprite's top left corner, so it falls in the texture's
// top left quadrant when nothing is flipped. Each flip brings another quadrant there: green for x,
// blue for y, and white, the opposite corner, for both.
TEST_F(ScenePainterTest, FlipsMirrorThePicture) {
    // Red top-left, green top-right, blue bottom-left, white bottom-right.
    auto texture = MakeTexture("Assets/Test/quadrants.png", 8, 8, [](int x, int y) {
        return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    });
    struct Case {
        bool flipX, flipY;
        engine::Color topLeft;
    };
    for (const Case& c : {Case{false, false, kRed}, Case{true, false, kGreen}, Case{false, true, kBlue},
                          Case{true, true, kWhite}}) {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        engine::Engine e;
        AddCamera(e);
        auto* sprite = e.CreateNode("sprite")->AddComponent<engine::SpriteRenderer>();
        sprite->sprite = SpriteOf(texture);
        sprite->pixelsPerUnit = 1;  // 8 x 8 units: x 60..140, y 10..90 on the screen
        sprite->flipX = c.flipX;
        sprite->flipY = c.flipY;
        EXPECT_TRUE(Near(render::ScreenPainter::Paint().At(70, 20), c.topLeft));
    }
}

// The texture, the sprite's colour and the material's colour multiply channel by channel: white
// times (1, 1, 0) times (0, 1, 1) leaves (0, 1, 0). With alpha 0.5 that green blends with the
// black behind it to half green, and the frame stays opaque.
TEST_F(ScenePainterTest, SpriteColourAndMaterialTintThePicture) {
    engine::Engine e;
    AddCamera(e);
    auto* sprite = AddSprite(e, "sprite", {}, 4, kWhite);
    sprite->color = {1, 1, 0, 1};
    sprite->material = std::make_shared<engine::Material>();
    sprite->material->color = {0, 1, 1, 1};
    EXPECT_TRUE(Near(render::ScreenPainter::Paint().At(100, 50), kGreen));
    sprite->color.a = 0.5f;
    EXPECT_TRUE(Near(render::ScreenPainter::Paint().At(100, 50), {0, 0.5f, 0, 1}));
}

TEST_F(ScenePainterTest, SpriteWhoseTextureIsGoneDrawsAPlaceholderLoggedOnce) {
    engine::Engine e;
    AddCamera(e);
    auto* sprite = e.CreateNode("sprite")->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = std::make_shared<engine::Sprite>("Assets/Test/lost.sprite", "Assets/Test/lost.png",
                                                      engine::Rect{0, 0, 40, 40});
    sprite->pixelsPerUnit = 10;
    // One painter draws the scene twice. The placeholder count must be 1 after the second draw, so
    // it covers a single draw and does not add up, while the log entry must not be repeated.
    render::ScenePainter painter;
    DrawScene(painter, e);
    const render::Frame frame = DrawScene(painter, e);
    // The sprite is 40 / 10 = 4 units wide around the centre, so pixel (100, 50) lies inside the
    // placeholder.
    EXPECT_GT(frame.At(100, 50).r, 60);
    EXPECT_GT(frame.At(100, 50).b, 60);
    EXPECT_EQ(painter.stats().placeholders, 1);
    EXPECT_EQ(log.Count("picture Assets/Test/lost.sprite cannot be shown in the scene"), 1);
}

// Googletest builds a new fixture for each test, so each one starts with one camera and one line
// of 16 units and changes them freely.
class LineTest : public SceneTest {
  protected:
    LineTest() {
        AddCamera(e);
        line = e.CreateNode("line")->AddComponent<engine::LineRenderer>();
        line->SetPositions({{-8, 0, 0}, {8, 0, 0}});  // x 20..180 on the screen, at y 50
    }
    engine::Engine e;
    engine::LineRenderer* line;
};

TEST_F(LineTest, ALineIsDrawnInItsColourAndWidth) {
    line->startColor = line->endColor = kGreen;
    line->startWidth = line->endWidth = 1;  // 10 pixels
    const render::Frame& frame = render::ScreenPainter::Paint();
    const Lit lit = PixelsOf(frame, kGreen);
    EXPECT_NEAR(lit.left, 20, 1);
    EXPECT_NEAR(lit.right, 179, 1);
    EXPECT_NEAR(lit.top, 45, 1);
    EXPECT_NEAR(lit.bottom, 54, 1);
    // The count of lit pixels equals the count of green ones, so there may be no edge pixels in a
    // blended shade either.
    EXPECT_EQ(LitPixels(frame).count, lit.count) << "nothing but the line";
    EXPECT_EQ(render::ScreenPainter::scene().stats().lines, 1);
}

// Width and colour are interpolated along the line, so halfway, at x 100, red and blue mix to
// (0.5, 0, 0.5). The white material multiplies by one and must leave these colours as they are.
TEST_F(LineTest, WidthAndColourRunFromStartToEnd) {
    line->startColor = kRed;
    line->endColor = kBlue;
    line->startWidth = 2;
    line->endWidth = 0.4f;
    line->material = std::make_shared<engine::Material>();
    line->material->color = {1, 1, 1, 1};
    const render::Frame& frame = render::ScreenPainter::Paint();
    EXPECT_TRUE(Near(frame.At(22, 50), kRed));
    EXPECT_TRUE(Near(frame.At(178, 50), kBlue));
    EXPECT_TRUE(Near(frame.At(100, 50), {0.5f, 0, 0.5f, 1}));
    // The window is one column wide, so the count of lit pixels in it is the line's thickness
    // there. At x 22 the width has barely left 2 units, which is just under 20 pixels; at 177 it
    // is about 0.43, a little over 4.
    EXPECT_GT(LitPixels(frame, 22, 0, 23, 100).count, 17) << "about 20 pixels wide at the start";
    EXPECT_LT(LitPixels(frame, 177, 0, 178, 100).count, 7) << "about 4 at the end";
}

TEST_F(LineTest, PerspectiveLineNarrowsWithDistance) {
    engine::Camera* camera = engine::Camera::AllCameras(e).front();
    camera->orthographic = false;  // 60° high: 8.7 pixels per unit at distance 10, 4.3 at distance 20
    line->startColor = line->endColor = kGreen;
    line->SetPositions({{-3, 1, 0}, {3, 1, 0}});
    auto* far = e.CreateNode("far")->AddComponent<engine::LineRenderer>();
    far->startColor = far->endColor = kGreen;
    far->SetPositions({{-3, -2, 10}, {3, -2, 10}});
    const render::Frame& frame = render::ScreenPainter::Paint();
    // The lines do not share a half of the picture. One unit up at distance 10 and two units down
    // at distance 20 both come to 8.66 pixels from the centre, so column 100 meets the near line
    // above row 50 and the far one below it.
    const Lit near = LitPixels(frame, 100, 0, 101, 50), distant = LitPixels(frame, 100, 50, 101, 100);
    EXPECT_NEAR(near.count, 9, 1.5);
    EXPECT_NEAR(distant.count, 4.3, 1.5);
    EXPECT_NEAR(near.top + near.count / 2.0, 50 - 8.66, 1.5) << "one unit above the centre";
}

TEST_F(LineTest, MaterialColourAndLocalPointsAndCorners) {
    line->material = std::make_shared<engine::Material>();
    line->material->color = {1, 0, 1, 1};
    line->useWorldSpace = false;
    line->node().localPosition = {0, 2, 0};  // 20 pixels up
    // With the node's offset the points land on pixels (20, 30), (100, 30) and (100, 70): a run to
    // the right, then one down. Pixel (50, 50) is where the first run would lie if the offset were
    // ignored, so it must stay black.
    line->SetPositions({{-8, 0, 0}, {0, 0, 0}, {0, -4, 0}});
    const render::Frame& frame = render::ScreenPainter::Paint();
    EXPECT_TRUE(Near(frame.At(50, 30), {1, 0, 1, 1}));
    EXPECT_TRUE(Near(frame.At(100, 30), {1, 0, 1, 1})) << "the corner is filled";
    EXPECT_TRUE(Near(frame.At(100, 60), {1, 0, 1, 1}));
    EXPECT_TRUE(Near(frame.At(150, 30), kBlack));
    EXPECT_TRUE(Near(frame.At(50, 50), kBlack));
}

TEST_F(LineTest, MainTextureRunsAlongTheLineWithItsOffsetAndScale) {
    // Left half white, right half black.
    line->material = std::make_shared<engine::Material>();
    line->material->mainTexture = MakeTexture("Assets/Test/half.png", 8, 2, [](int x, int) {
        return x < 4 ? kWhite : engine::Color{0, 0, 0, 1};
    });
    line->startWidth = line->endWidth = 2;
    line->startColor = line->endColor = {1, 1, 0, 1};  // tints the texture
    struct Case {
        const char* name;
        engine::LineRenderer::TextureMode mode;
        engine::Vector2 offset, scale;
        engine::Color at40, at160;
    };
    const engine::Color yellow{1, 1, 0, 1};
    // The line runs from pixel 20 to 180, so when stretched, pixel 40 has u 0.125, in the white
    // half, and 160 has 0.875, in the black one. An offset of 0.5 makes them 0.625 and 1.375, and
    // the latter wraps to 0.375, so the colours swap. When tiled, pixel 40 is 2 units along, with
    // u 2 / 8 = 0.25, and 160 is 14 units along, with 1.75, which wraps to 0.75.
    const Case cases[] = {
        {"stretched once along the line",
         engine::LineRenderer::TextureMode::Stretch,
         {0, 0},
         {1, 1},
         yellow,
         kBlack},
        {"scrolled by half", engine::LineRenderer::TextureMode::Stretch, {0.5f, 0}, {1, 1}, kBlack, yellow},
        // 16 units long: u runs 0..16, once per unit; scaled by 1/8, twice along the line.
        {"tiled per world unit",
         engine::LineRenderer::TextureMode::Tile,
         {0, 0},
         {0.125f, 1},
         yellow,
         kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->textureMode = c.mode;
        // The cases share one line and one material, so each must set both the offset and the
        // scale, or the values of the case before would carry over.
        line->material->SetTextureOffset("_MainTex", c.offset);
        line->material->SetTextureScale("_MainTex", c.scale);
        const render::Frame& frame = render::ScreenPainter::Paint();
        EXPECT_TRUE(Near(frame.At(40, 50), c.at40));
        EXPECT_TRUE(Near(frame.At(160, 50), c.at160));
        EXPECT_TRUE(Near(frame.At(100, 30), kBlack)) << "outside the line";
    }
}

}  // namespace
