/*
 * Small UI trees are painted into a frame in memory, and the tests compare its pixels with
 * positions and colours worked out from the layout. Most build a tree under a top component and
 * pass it to the painter with a scale and a frame size; the window tests paint the shared UI root
 * instead. Several paint again after a change, or with no change at all, because the painter's
 * counts, its log messages and its kept pictures must hold up over more than one frame.
 */
#include <gtest/gtest.h>

#include "render/ui_painter.h"
#include "render_fixture.h"
#include "ui/image.h"
#include "ui/loader.h"
#include "ui/progress_bar.h"
#include "ui/text_field.h"
#include "ui/window.h"

namespace {

using namespace render_test;

class UIPainterTest : public ui_test::UITest {
  protected:
    // One painter serves all the paints of a test, so a later paint meets whatever the earlier
    // ones left in it. Each test has a new fixture and with it a new painter.
    render::UIPainter painter;
};

// The field covers x 50..350 and y 40..140. Lit pixels must stay within it, and some must lie
// below row 80, which a single line of size 30 starting at row 40 would not reach.
TEST_F(UIPainterTest, TextGlyphsLieInsideTheFieldInTheTextColour) {
    auto top = Top(400, 200);
    auto text = std::make_shared<ui::TextField>();
    text->SetPosition(50, 40);
    text->SetSize(300, 100);
    text->SetFontSize(30);
    text->SetColor({1, 0, 0, 1});
    text->SetText("Hello world, this text wraps inside its field");
    top->AddChild(text);

    const render::Frame frame = painter.Paint(*top, 1, 400, 200);
    const Lit lit = LitPixels(frame);
    ASSERT_GT(lit.count, 200);
    EXPECT_GE(lit.left, 50);
    EXPECT_GE(lit.top, 40);
    EXPECT_LE(lit.right, 350);
    EXPECT_LE(lit.bottom, 140);
    EXPECT_GT(lit.bottom, 80) << "the text wraps onto a second line";
    int red = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 50; x < 350; ++x) {
            const auto p = frame.At(x, y);
            // Only opaque, strongly red pixels are judged, because the soft edges of glyphs blend
            // with what is behind them. The count after the loop makes sure that enough pixels
            // passed this filter for the colour check to mean something.
            if (p.a == 255 && p.r > 200) {
                ++red;
                EXPECT_LT(p.g, 40);
                EXPECT_LT(p.b, 40);
            }
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(painter.stats().texts, 1);
}

// A short word shows the alignment: in a field 400 wide and 100 high it must start right of 300
// and below 60. The same field then gets a text far too long for it, which must neither wrap nor
// run past the right edge.
TEST_F(UIPainterTest, AlignmentAndSingleLineEllipsis) {
    auto top = Top(400, 100);
    auto text = std::make_shared<ui::TextField>();
    text->SetSize(400, 100);
    text->SetFontSize(20);
    text->SetColor({1, 1, 1, 1});
    text->SetText("right");
    text->SetAlign(ui::TextField::Align::Right);
    text->SetVerticalAlign(ui::TextField::VerticalAlign::Bottom);
    top->AddChild(text);
    Lit lit = LitPixels(painter.Paint(*top, 1, 400, 100));
    EXPECT_GT(lit.left, 300);
    EXPECT_GT(lit.top, 60);

    text->SetAlign(ui::TextField::Align::Left);
    text->SetVerticalAlign(ui::TextField::VerticalAlign::Top);
    text->SetSingleLine(true);
    text->SetText("a very long single line that cannot fit in the field at all and goes on and on and on");
    lit = LitPixels(painter.Paint(*top, 1, 400, 100));
    EXPECT_LE(lit.right, 400);
    EXPECT_LT(lit.bottom, 35) << "one line only";
}

TEST_F(UIPainterTest, CjkTextDrawsGlyphsWithTheInstalledFont) {
    auto top = Top(400, 100);
    auto text = std::make_shared<ui::TextField>();
    text->SetSize(400, 100);
    text->SetFont("MSYHBD");  // the game's font name, not installed here: drawn with the fallback
    text->SetColor({1, 1, 1, 1});
    text->SetText("检查更新 进入游戏");
    top->AddChild(text);
    const Lit lit = LitPixels(painter.Paint(*top, 1, 400, 100));
    EXPECT_GT(lit.count, 300);
    // Falling back to another font must still find all of these characters, so none may count as
    // missing.
    EXPECT_EQ(painter.stats().missingGlyphs, 0);
    EXPECT_EQ(log.Count("font MSYHBD is not installed"), 1);

    text->SetText("\xee\x80\x80\xee\x80\x81");  // private-use characters: no font has them
    painter.Paint(*top, 1, 400, 100);
    // The text is two characters of three UTF-8 bytes each, so the count of 2 is in characters,
    // not bytes. The second paint meets the same gaps again, but the message must stay at one.
    EXPECT_EQ(painter.stats().missingGlyphs, 2);
    painter.Paint(*top, 1, 400, 100);
    EXPECT_EQ(log.Count("have no glyph"), 1);
}

// A bar of 400 pixels at value 25 must be lit for 100 pixels from the left edge, and at 75 for
// 300. This has to hold both for a plain graph and for an image that is filled horizontally.
TEST_F(UIPainterTest, ProgressBarFillsItsShare) {
    struct Case {
        double value;
        bool imageBar;
    };
    for (const Case c : {Case{25, false}, Case{75, false}, Case{25, true}, Case{75, true}}) {
        auto top = Top(400, 50);
        auto bar = std::make_shared<ui::ProgressBar>();
        bar->SetPosition(0, 10);
        bar->SetSize(400, 20);
        if (c.imageBar) {
            auto image = std::make_shared<ui::Image>();
            image->SetName("bar");
            image->SetSize(400, 20);
            // Four by four pixels of four bytes each make the 64 bytes, all 255, so the picture is
            // opaque white.
            engine::Image white{4, 4, std::vector<uint8_t>(64, 255)};
            image->SetTexture(std::make_shared<ui::UITexture>(std::make_shared<engine::Texture>("w", white)));
            image->SetFillMethod(ui::Image::FillMethod::Horizontal);
            bar->AddChild(image);
        } else {
            auto graph = Box(0, 0, 400, 20, {1, 1, 1, 1});
            graph->SetName("bar");
            bar->AddChild(graph);
        }
        bar->SetValue(c.value);
        top->AddChild(bar);
        // The window is row 20 alone, halfway down the bar, so the count of lit pixels is the
        // filled width.
        const Lit lit = LitPixels(painter.Paint(*top, 1, 400, 50), 0, 20, 400, 21);
        EXPECT_NEAR(lit.count, 400 * c.value / 100, 2) << c.value << (c.imageBar ? " image" : " graph");
        EXPECT_EQ(lit.left, 0);
    }
}

// The window fills the root, so a shown one lights all 40000 pixels and any trace of a hidden one
// would be counted.
TEST_F(UIPainterTest, HiddenWindowLeavesNoPixel) {
    auto window = std::make_shared<ui::Window>();
    auto pane = Top(200, 200);
    pane->AddChild(Box(0, 0, 200, 200, {1, 1, 1, 1}));
    window->SetContentPane(pane);
    window->Show();
    ui::UIRoot& root = ui::UIRoot::Instance();
    root.SetSize(200, 200);
    EXPECT_EQ(LitPixels(painter.Paint(root, 1, 200, 200)).count, 200 * 200);
    window->SetVisible(false);
    EXPECT_EQ(LitPixels(painter.Paint(root, 1, 200, 200)).count, 0);
    // Visibility is switched back on first, so that only Hide can account for the empty picture
    // that follows.
    window->SetVisible(true);
    window->Hide();
    EXPECT_EQ(LitPixels(painter.Paint(root, 1, 200, 200)).count, 0);
}

// The sorting order outranks the order of showing: red at 5 stays above blue although blue is
// shown last. Raising blue to 6 must take effect at the next paint, without showing the window
// again.
TEST_F(UIPainterTest, SortingOrderDecidesWhichWindowIsOnTop) {
    auto make = [](engine::Color color) {
        auto window = std::make_shared<ui::Window>();
        auto pane = Top(100, 100);
        pane->AddChild(Box(0, 0, 100, 100, color));
        window->SetContentPane(pane);
        return window;
    };
    ui::UIRoot::Instance().SetSize(100, 100);
    auto red = make({1, 0, 0, 1}), blue = make({0, 0, 1, 1});
    red->SetSortingOrder(5);
    red->Show();
    blue->Show();  // shown later, but of a lower order
    EXPECT_GT(painter.Paint(ui::UIRoot::Instance(), 1, 100, 100).At(50, 50).r, 250);
    blue->SetSortingOrder(6);
    EXPECT_GT(painter.Paint(ui::UIRoot::Instance(), 1, 100, 100).At(50, 50).b, 250);
}

TEST_F(UIPainterTest, GeometryScaleRotationClipAndAlpha) {
    auto top = Top(200, 200);
    auto scaled = Box(50, 50, 20, 20, {1, 1, 1, 1});
    scaled->SetPivot(0.5f, 0.5f);
    scaled->SetScale(2, 2);  // covers 40..80 around the centre 60
    top->AddChild(scaled);
    Lit lit = LitPixels(painter.Paint(*top, 1, 200, 200));
    EXPECT_EQ(lit.left, 40);
    EXPECT_EQ(lit.right, 79);

    scaled->SetScale(1, 1);
    scaled->SetRotation(45);  // a diamond: the centre lit, the corners of its rectangle not
    render::Frame frame = painter.Paint(*top, 1, 200, 200);
    EXPECT_GT(frame.At(60, 60).r, 250);
    EXPECT_LT(frame.At(51, 51).r, 8);
    // The box reaches 10 from its centre, but its turned corners reach 14.1. Pixel (60, 48) is 12
    // above the centre, outside the upright box and inside the diamond, while (51, 51) is the
    // other way round.
    EXPECT_GT(frame.At(60, 48).r, 200);

    top->RemoveChildren();
    auto clipper = Top(50, 50);
    clipper->SetPosition(10, 10);
    clipper->SetClipsChildren(true);
    clipper->SetAlpha(0.5f);
    clipper->AddChild(Box(0, 0, 150, 150, {1, 1, 1, 1}));
    top->AddChild(clipper);
    frame = painter.Paint(*top, 1, 200, 200);
    lit = LitPixels(frame);
    // The child is 150 wide and high, so only the clip of its parent can bring the lit area down
    // to 50 by 50. The parent's alpha must reach the child too: half of 255 is about 128.
    EXPECT_EQ(lit.count, 50 * 50);
    EXPECT_NEAR(frame.At(30, 30).r, 128, 2) << "alpha 0.5 over black";

    // At a window scale of 0.5 the same tree covers a quarter of the pixels.
    lit = LitPixels(painter.Paint(*top, 0.5f, 100, 100));
    EXPECT_EQ(lit.count, 25 * 25);
}

// An ellipse in a square box is a circle of radius 50. Pixel (3, 3) is about 66 from the centre,
// so it is in the box but outside the shape.
TEST_F(UIPainterTest, ShapesFillTheirOutline) {
    auto top = Top(100, 100);
    auto ellipse = Box(0, 0, 100, 100, {1, 1, 1, 1});
    ellipse->SetShape(ui::Graph::Shape::Ellipse);
    top->AddChild(ellipse);
    render::Frame frame = painter.Paint(*top, 1, 100, 100);
    EXPECT_GT(frame.At(50, 50).r, 250);
    EXPECT_LT(frame.At(3, 3).r, 8);
    EXPECT_NEAR(LitPixels(frame).count, 7854, 150);  // pi * 50^2

    ellipse->SetShape(ui::Graph::Shape::Line);
    ellipse->SetLineSize(4);
    ellipse->SetLineColor({0, 1, 0, 1});
    frame = painter.Paint(*top, 1, 100, 100);
    EXPECT_GT(frame.At(50, 50).g, 200);
    // This pixel lies on the other diagonal of the box and was inside the ellipse painted before.
    // It must be dark, so the line runs from top left to bottom right and the old fill is gone.
    EXPECT_LT(frame.At(80, 20).g, 8);
}

TEST_F(UIPainterTest, PicturesShowTheirTextureAndBrokenOnesAPlaceholder) {
    auto top = Top(100, 100);
    engine::Image red{2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}};
    auto image = std::make_shared<ui::Image>();
    image->SetSize(50, 50);
    image->SetSource("ui://Res/red");
    // The texture is held here as well, so that its pixels can be dropped after the painter has
    // already drawn them once.
    auto native = std::make_shared<engine::Texture>("red", red);
    image->SetTexture(std::make_shared<ui::UITexture>(native));
    top->AddChild(image);
    render::Frame frame = painter.Paint(*top, 1, 100, 100);
    EXPECT_GT(frame.At(25, 25).r, 250);
    EXPECT_EQ(LitPixels(frame).count, 2500);
    EXPECT_EQ(painter.stats().pictures, 1);

    native->Unload();  // the texture's pixels are gone: a placeholder, logged once
    painter.Paint(*top, 1, 100, 100);
    frame = painter.Paint(*top, 1, 100, 100);
    // Two paints have met the lost texture and the count is 1, so it covers one paint. The blue
    // below cannot come from the red picture, so the painter is not showing an old copy of it.
    EXPECT_EQ(painter.stats().placeholders, 1);
    EXPECT_GT(frame.At(25, 25).r, 50);
    EXPECT_GT(frame.At(25, 25).b, 50);
    EXPECT_EQ(log.Count("picture ui://Res/red cannot be shown"), 1);

    auto loader = std::make_shared<ui::Loader>();
    loader->SetPosition(50, 50);
    loader->SetSize(50, 50);
    loader->SetUrl("http://nowhere/none.png");  // the plain loader fails every external address
    top->AddChild(loader);
    frame = painter.Paint(*top, 1, 100, 100);
    // The image without pixels is still in the tree, so both placeholders are counted in this
    // paint.
    EXPECT_EQ(painter.stats().placeholders, 2);
    EXPECT_GT(frame.At(75, 75).b, 50);
}

}  // namespace

namespace {

// A picture of two pixels, red then blue, is stretched over the whole image, so the left half must
// be red and the right half blue.
TEST_F(UIPainterTest, ScaledPicturesFollowTheirSizeAndTurn) {
    auto top = Top(200, 100);
    engine::Image redBlue{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    auto image = std::make_shared<ui::Image>();
    image->SetSize(100, 50);
    image->SetTexture(std::make_shared<ui::UITexture>(std::make_shared<engine::Texture>("rb", redBlue)));
    top->AddChild(image);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame draws the kept scaled copy
        const render::Frame f = painter.Paint(*top, 1, 200, 100);
        EXPECT_GT(f.At(10, 25).r, 250);
        EXPECT_GT(f.At(90, 25).b, 250);
        EXPECT_EQ(LitPixels(f).count, 100 * 50);
    }
    image->SetSize(200, 100);
    // The new size must fill 200 by 100 pixels, which a copy kept at the old 100 by 50 would not
    // do.
    EXPECT_EQ(LitPixels(painter.Paint(*top, 1, 200, 100)).count, 200 * 100);
    // With the pivot in the middle, half a turn leaves the image on the same rectangle and only
    // swaps its ends.
    image->SetPivot(0.5f, 0.5f);
    image->SetRotation(180);  // turned: blue on the left
    const render::Frame turned = painter.Paint(*top, 1, 200, 100);
    EXPECT_GT(turned.At(10, 50).b, 250);
    EXPECT_GT(turned.At(190, 50).r, 250);
}

}  // namespace
