#include "render/screen_painter.h"

#include <filesystem>

#include "engine/application.h"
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

const Frame& ScreenPainter::Paint() {
    const int width = std::max(1, engine::Screen::width()), height = std::max(1, engine::Screen::height());
    Frame& frame = SharedFrame();
    if (frame.width() != width || frame.height() != height) frame = Frame(width, height);
    painter().Paint(ui::UIRoot::Instance(), ui::ContentScaler::scaleFactor(), frame);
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
