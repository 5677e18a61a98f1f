// Drawing a battle-sized scene at 1080 x 1920 through the screen's path (world matrices, the camera's
// clear, the draw list, 200 sprites and 20 lines, an empty UI), orthographic and perspective, against
// cairo filling the same surface with one colour (BM_FillOneColour in bench_ui_painter, the floor of this
// path), in the same program on one core. items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/application.h"
#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/sprite_renderer.h"
#include "render/screen_painter.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kLinePoints = 8;

std::shared_ptr<engine::Texture> Picture(const std::string& name, int size, uint8_t shade) {
    engine::Image image{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int i = 0; i < size * size; ++i) {
        uint8_t* p = &image.pixels[static_cast<size_t>(i) * 4];
        const bool inside = std::hypot(i % size - size / 2.0, i / size - size / 2.0) < size / 2.0;
        p[0] = shade;
        p[1] = static_cast<uint8_t>(255 - shade);
        p[2] = 128;
        p[3] = inside ? 255 : 0;  // round units on a clear background, as battle pictures are
    }
    return std::make_shared<engine::Texture>(name, std::move(image));
}

// A battle field: units of 1.2 units (about 130 pixels) with turned and flipped ones among them, and
// lightning-like lines 3.5 units long whose colour fades along them; half carry a texture.
void BuildScene(engine::Engine& e, bool orthographic, int sprites, int lines) {
    // The units and the lines draw from generators of their own: the same lines with or without units.
    std::mt19937 random(7), lineRandom(11);
    std::uniform_real_distribution<float> x(-4.5f, 4.5f), y(-8.5f, 8.5f), z(0, 5), turn(-30, 30);
    auto texture = Picture("Assets/Bench/unit.png", 128, 200);
    auto sprite = std::make_shared<engine::Sprite>("Assets/Bench/unit.sprite", texture->name(),
                                                   engine::Rect{0, 0, 128, 128});
    std::string error;
    sprite->Attach(texture, error);

    engine::Node* cameraNode = e.CreateNode("camera");
    cameraNode->localPosition = {0, 0, -10};
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->orthographic = orthographic;
    camera->orthographicSize = 9.6f;  // 100 pixels per unit
    camera->fieldOfView = 90;

    for (int i = 0; i < sprites; ++i) {
        engine::Node* node = e.CreateNode("unit");
        node->localPosition = {x(random), y(random), z(random)};
        node->localEulerAngles = {0, 0, i % 4 == 0 ? turn(random) : 0};
        auto* r = node->AddComponent<engine::SpriteRenderer>();
        r->sprite = sprite;
        r->pixelsPerUnit = 128 / 1.2f;
        r->flipX = i % 3 == 0;
        r->sortingOrder = i % 5;
    }
    auto material = std::make_shared<engine::Material>();
    material->mainTexture = Picture("Assets/Bench/lightning.png", 64, 90);
    material->mainTextureScale = {4, 1};
    for (int i = 0; i < lines; ++i) {
        auto* line = e.CreateNode("line")->AddComponent<engine::LineRenderer>();
        // From one unit to one about 3.5 units away, zig-zagging like a lightning bolt.
        const float angle = turn(lineRandom) * 12 * 3.14159f / 180, fromX = x(lineRandom),
                    fromY = y(lineRandom);
        const float dx = std::cos(angle) * 3.5f / (kLinePoints - 1),
                    dy = std::sin(angle) * 3.5f / (kLinePoints - 1);
        std::vector<engine::Vector3> points;
        for (int p = 0; p < kLinePoints; ++p) {
            const float side = p % 2 ? 0.25f : -0.25f;
            points.push_back({fromX + dx * p - dy * side * 4, fromY + dy * p + dx * side * 4, 0});
        }
        line->SetPositions(points);
        line->startWidth = 0.3f;
        line->endWidth = 0.1f;
        line->startColor = {1, 1, 0.6f, 1};
        line->endColor = {0.4f, 0.6f, 1, 0.5f};
        if (i % 2 == 0) line->material = material;
        line->sortingOrder = 10;
    }
}

void DrawBattle(benchmark::State& state, bool orthographic) {
    engine::Screen::SetResolution(kWidth, kHeight);
    engine::Engine e;
    BuildScene(e, orthographic, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const render::Frame& frame = render::ScreenPainter::Paint();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    const render::ScenePainter::Stats& stats = render::ScreenPainter::scene().stats();
    state.counters["sprites"] = stats.sprites;
    state.counters["lines"] = stats.lines;
}

void BM_DrawBattleOrthographic(benchmark::State& state) {
    DrawBattle(state, true);
}
BENCHMARK(BM_DrawBattleOrthographic)
    ->Args({200, 20})
    ->Args({200, 0})
    ->Args({0, 20})
    ->Unit(benchmark::kMillisecond);

void BM_DrawBattlePerspective(benchmark::State& state) {
    DrawBattle(state, false);
}
BENCHMARK(BM_DrawBattlePerspective)->Args({200, 20})->Unit(benchmark::kMillisecond);

}  // namespace
