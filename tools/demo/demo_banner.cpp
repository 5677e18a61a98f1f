/*
 * Builds a small tree of UI components in memory, a clipped root holding flat shapes and a title,
 * and has a UIPainter turn it into a PNG file. The root and the picture take their size from the
 * same two constants, so the picture shows exactly the root's area.
 */
#include "demo_banner.h"

#include <memory>

#include "render/ui_painter.h"
#include "ui/graph.h"
#include "ui/text_field.h"
#include "ui/ui_component.h"

namespace demo {

namespace {

std::shared_ptr<ui::Graph> Shape(ui::Graph::Shape shape, float x, float y, float w, float h,
                                 engine::Color color) {
    auto graph = std::make_shared<ui::Graph>();
    graph->SetShape(shape);
    graph->SetPosition(x, y);
    graph->SetSize(w, h);
    graph->SetColor(color);
    return graph;
}

}  // namespace

bool WriteBanner(const std::filesystem::path& file, std::string& error) {
    constexpr float kWidth = 800, kHeight = 160;
    auto banner = std::make_shared<ui::UIComponent>();
    banner->SetSize(kWidth, kHeight);
    // Both ellipses are taller (320 and 200) than the banner's 160, so part of each lies outside
    // the root and has to be cut off.
    banner->SetClipsChildren(true);
    banner->AddChild(Shape(ui::Graph::Shape::Rect, 0, 0, kWidth, kHeight, {0.10f, 0.16f, 0.36f, 1}));
    banner->AddChild(Shape(ui::Graph::Shape::Ellipse, 560, -80, 320, 320, {0.95f, 0.55f, 0.15f, 1}));
    banner->AddChild(Shape(ui::Graph::Shape::Ellipse, 640, 40, 200, 200, {0.98f, 0.78f, 0.30f, 1}));
    auto title = std::make_shared<ui::TextField>();
    title->SetPosition(36, 0);
    // As high as the banner, so that Middle centres both lines of text without their height being
    // measured.
    title->SetSize(560, kHeight);
    title->SetFontSize(44);
    title->SetColor({1, 1, 1, 1});
    title->SetVerticalAlign(ui::TextField::VerticalAlign::Middle);
    title->SetText("新英雄 Borealis 登场\n来自本地网络服务的横幅");
    banner->AddChild(title);

    render::UIPainter painter;
    return painter.Paint(*banner, 1, static_cast<int>(kWidth), static_cast<int>(kHeight))
        .WritePng(file.string(), error);
}

}  // namespace demo
