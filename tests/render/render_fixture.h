#pragma once
// Drawing tests: small trees drawn at scale 1 into small frames, and facts about the pixels.
#include <functional>
#include <memory>

#include "render/frame.h"
#include "render/ui_painter.h"
#include "ui/graph.h"
#include "ui/ui_component.h"
#include "ui/ui_fixture.h"

namespace render_test {

// Pixels not black (the frame's background), with the box that holds them.
struct Lit {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

inline Lit LitPixels(const render::Frame& frame, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = frame.width();
    if (y1 < 0) y1 = frame.height();
    Lit lit;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto p = frame.At(x, y);
            if (p.r < 8 && p.g < 8 && p.b < 8) continue;
            ++lit.count;
            lit.left = std::min(lit.left, x);
            lit.top = std::min(lit.top, y);
            lit.right = std::max(lit.right, x);
            lit.bottom = std::max(lit.bottom, y);
        }
    return lit;
}

inline std::shared_ptr<ui::Graph> Box(float x, float y, float w, float h, engine::Color color) {
    auto graph = std::make_shared<ui::Graph>();
    graph->SetPosition(x, y);
    graph->SetSize(w, h);
    graph->SetColor(color);
    return graph;
}

inline std::shared_ptr<ui::UIComponent> Top(float w, float h) {
    auto top = std::make_shared<ui::UIComponent>();
    top->SetSize(w, h);
    return top;
}

}  // namespace render_test
