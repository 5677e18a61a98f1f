/*
 * Composes the whole screen picture in one shared frame: black first, then the views of the
 * engine's cameras, then the UI tree on top. Paint does this afresh at each call, and Save paints
 * before it writes the PNG, so a saved picture shows the state at the time of the call. The frame
 * and both painters are function statics, built on first use and kept until the process ends.
 */
#include "render/screen_painter.h"

#include <filesystem>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "ui/content_scaler.h"
#include "ui/front_end.h"
#include "ui/ui_root.h"

namespace render {

namespace {
Frame& SharedFrame() {
    static Frame frame;
    return frame;
}
}  // namespace

UIPainter& ScreenPainter::painter() {
    static UIPainter painter;
    return painter;
}

ScenePainter& ScreenPainter::scene() {
    static ScenePainter scene;
    return scene;
}

const Frame& ScreenPainter::Paint() {
    const int width = std::max(1, engine::Screen::width()), height = std::max(1, engine::Screen::height());
    Frame& frame = SharedFrame();
    // A new frame is made only when the screen size changes; otherwise the old pixels are painted
    // over.
    if (frame.width() != width || frame.height() != height) frame = Frame(width, height);
    if (frame.empty()) return frame;
    cairo_t* cr = cairo_create(frame.surface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    scene().BeginFrame();
    if (const engine::Engine* engine = engine::Engine::Current()) {
        engine::UpdateWorldMatrices(*engine);  // once per drawn frame; the frame loop does not
        scene().DrawCameras(cr, *engine);
    }
    // The scene's context is finished before the UI painter gets the same frame.
    cairo_destroy(cr);
    painter().PaintOver(ui::UIRoot::Instance(), ui::ContentScaler::scaleFactor(), frame);
    return frame;
}

bool ScreenPainter::Save(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    std::filesystem::path target(path);
    if (target.is_relative())
        target = std::filesystem::path(engine::Application::persistentDataPath()) / target;
    return Paint().WritePng(target.string(), error);
}

void ScreenPainter::Install() {
    ui::FrontEnd::SetScreenshotTaker(&ScreenPainter::Save);
}

}  // namespace render
