#pragma once
// Scene drawing tests: an engine with cameras and renderers drawn into a 200 x 100 screen, pictures made
// in memory, and facts about the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/node.h"
#include "engine/sorting_layers.h"
#include "engine/sprite_renderer.h"
#include "render/frame.h"
#include "render/scene_painter.h"
#include "render_fixture.h"

namespace render_test {

constexpr int kScreenWidth = 200, kScreenHeight = 100;

inline bool Near(const render::Frame::Pixel& p, const engine::Color& c, int tolerance = 40) {
    auto close = [tolerance](uint8_t v, float want) {
        return std::abs(v - static_cast<int>(want * 255)) <= tolerance;
    };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

const engine::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1},
    kBlack{0, 0, 0, 1};

// A texture of `w` x `h` pixels whose colour at (x, y) (from the top-left) `paint` gives.
template <class Paint>
std::shared_ptr<engine::Texture> MakeTexture(const std::string& name, int w, int h, Paint paint) {
    engine::Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color c = paint(x, y);
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = static_cast<uint8_t>(c.a * 255);
        }
    return std::make_shared<engine::Texture>(name, std::move(image));
}

inline std::shared_ptr<engine::Texture> SolidTexture(const engine::Color& c, int w = 8, int h = 8) {
    return MakeTexture("Assets/Test/solid.png", w, h, [c](int, int) { return c; });
}

// A whole texture as a sprite.
inline std::shared_ptr<engine::Sprite> SpriteOf(const std::shared_ptr<engine::Texture>& texture) {
    auto sprite = std::make_shared<engine::Sprite>(
        "Assets/Test/sprite.sprite", texture->name(),
        engine::Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())});
    std::string error;
    EXPECT_TRUE(sprite->Attach(texture, error)) << error;
    return sprite;
}

// A sprite renderer of `size` x `size` world units in one colour at `position`.
inline engine::SpriteRenderer* AddSprite(engine::Engine& e, const char* name, engine::Vector3 position,
                                         float size, const engine::Color& color) {
    engine::Node* node = e.CreateNode(name);
    node->localPosition = position;
    auto* r = node->AddComponent<engine::SpriteRenderer>();
    r->sprite = SpriteOf(SolidTexture(color));
    r->pixelsPerUnit = 8 / size;
    return r;
}

// An orthographic camera at z = -10 seeing 20 x 10 world units (10 pixels per unit), clearing to black.
inline engine::Camera* AddCamera(engine::Engine& e, bool orthographic = true) {
    engine::Node* node = e.CreateNode("camera");
    node->localPosition = {0, 0, -10};
    auto* camera = node->AddComponent<engine::Camera>();
    camera->orthographic = orthographic;
    camera->orthographicSize = 5;
    camera->backgroundColor = kBlack;
    return camera;
}

// The box of the pixels near `color`.
inline Lit PixelsOf(const render::Frame& frame, const engine::Color& color) {
    Lit lit;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (!Near(frame.At(x, y), color)) continue;
            ++lit.count;
            lit.left = std::min(lit.left, x);
            lit.top = std::min(lit.top, y);
            lit.right = std::max(lit.right, x);
            lit.bottom = std::max(lit.bottom, y);
        }
    return lit;
}

// What `painter`'s cameras draw of `e` on a screen of its own (a painter of the test's own starts with
// nothing logged).
inline render::Frame DrawScene(render::ScenePainter& painter, const engine::Engine& e) {
    render::Frame frame(kScreenWidth, kScreenHeight);
    cairo_t* cr = cairo_create(frame.surface());
    painter.BeginFrame();
    painter.DrawCameras(cr, e);
    cairo_destroy(cr);
    return frame;
}

class SceneTest : public ui_test::UITest {
  protected:
    SceneTest() {
        engine::SortingLayer::SetLayers({"Back", "Front"});
        engine::Screen::SetResolution(kScreenWidth, kScreenHeight);
    }
    ~SceneTest() override { engine::SortingLayer::SetLayers({}); }
};

}  // namespace render_test
