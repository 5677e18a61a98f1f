#include "render/screenshot_recorder.h"

#include <cstdio>
#include <filesystem>

#include "engine/engine_log.h"
#include "render/screen_painter.h"
#include "ui/tree_dump.h"
#include "ui/ui_root.h"
#include "ui/window.h"

namespace render {

void ScreenshotRecorder::Configure(std::string folder, int everyFrames) {
    m_folder = folder.empty() ? folder : std::filesystem::absolute(folder).string();
    m_everyFrames = everyFrames;
}

std::string ScreenshotRecorder::FileName(int number, const std::string& windowName) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-", number);
    std::string name;
    for (const char c : windowName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || (static_cast<unsigned char>(c) >= 0x80);
        name += plain ? c : '_';
    }
    if (name.empty()) name = "none";
    return prefix + name + ".png";
}

void ScreenshotRecorder::LateUpdate() {
    if (m_folder.empty() || m_failed) return;
    ++m_frames;
    std::vector<std::string> tree = ui::DumpTree(ui::UIRoot::Instance());
    const bool changed = tree != m_lastTree;
    const bool due = m_everyFrames > 0 && m_frames % m_everyFrames == 0;
    if (!changed && !due) return;
    m_lastTree = std::move(tree);
    const ui::Window* top = ui::UIRoot::Instance().GetTopWindow();
    const std::string file = FileName(m_count + 1, top ? top->name() : "");
    std::string error;
    if (!ScreenPainter::Save((std::filesystem::path(m_folder) / file).string(), error)) {
        engine::EngineLog::Error("render: screenshots stop: " + error);
        m_failed = true;
        return;
    }
    ++m_count;
}

}  // namespace render
