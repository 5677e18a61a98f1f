/*
 * Compares the visible UI and scene with what the last picture showed and saves a new numbered PNG
 * when they differ or when the frame interval is reached. LateUpdate takes three snapshots (the
 * tree's dump, the textures, the cameras with their renderers), and they replace the stored ones
 * only when a picture is due. The first failed save ends the recording for good.
 */
#include "render/screenshot_recorder.h"

#include <cstdio>
#include <filesystem>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine_log.h"
#include "render/screen_painter.h"
#include "ui/draw_list.h"
#include "ui/image.h"
#include "ui/loader.h"
#include "ui/tree_dump.h"
#include "ui/ui_root.h"
#include "ui/window.h"

namespace render {

void ScreenshotRecorder::Configure(std::string folder, int everyFrames) {
    // The path is made absolute here, so a later change of the working directory does not move the
    // output. An empty folder stays empty, which keeps LateUpdate idle.
    m_folder = folder.empty() ? folder : std::filesystem::absolute(folder).string();
    m_everyFrames = everyFrames;
}

std::string ScreenshotRecorder::FileName(int number, const std::string& windowName) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-", number);
    std::string name;
    for (const char c : windowName) {
        // Bytes from 0x80 up are kept so that UTF-8 names survive; other characters become
        // underscores. Number 7 and "Main/Menu 2" give "0007-Main_Menu_2.png".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || (static_cast<unsigned char>(c) >= 0x80);
        name += plain ? c : '_';
    }
    if (name.empty()) name = "none";
    return prefix + name + ".png";
}

namespace {

// The textures shown, in drawing order: a picture that arrives later (a web picture) is a change the
// tree's dump does not show.
std::vector<const void*> ShownTextures() {
    std::vector<const void*> textures;
    for (const ui::DrawEntry& entry : ui::BuildDrawList(ui::UIRoot::Instance()).entries) {
        if (const auto* image = dynamic_cast<const ui::Image*>(entry.object))
            textures.push_back(image->texture().get());
        else if (const auto* loader = dynamic_cast<const ui::Loader*>(entry.object))
            textures.push_back(loader->texture().get());
    }
    return textures;
}

// The cameras in drawing order, each followed by the renderers it draws.
std::vector<const void*> ShownScene(const engine::Engine& engine) {
    // The pointers serve only as identities to compare with the next frame's list, so a changed
    // drawing order counts as a change too.
    std::vector<const void*> shown;
    for (const engine::Camera* camera : engine::Camera::AllCameras(engine)) {
        shown.push_back(camera);
        for (const engine::Renderer* renderer : engine::CollectDrawList(engine, *camera))
            shown.push_back(renderer);
    }
    return shown;
}

}  // namespace

void ScreenshotRecorder::LateUpdate() {
    if (m_folder.empty() || m_failed) return;
    ++m_frames;
    std::vector<std::string> tree = ui::DumpTree(ui::UIRoot::Instance());
    std::vector<const void*> textures = ShownTextures();
    std::vector<const void*> scene = ShownScene(engine());
    const bool changed = tree != m_lastTree || textures != m_lastTextures || scene != m_lastScene;
    // With everyFrames 3, frames 3, 6 and 9 are due. The test for above 0 also keeps the remainder
    // from dividing by zero.
    const bool due = m_everyFrames > 0 && m_frames % m_everyFrames == 0;
    if (!changed && !due) return;
    m_lastTree = std::move(tree);
    m_lastTextures = std::move(textures);
    m_lastScene = std::move(scene);
    const ui::Window* top = ui::UIRoot::Instance().GetTopWindow();
    const std::string file = FileName(m_count + 1, top ? top->name() : "");
    std::string error;
    if (!ScreenPainter::Save((std::filesystem::path(m_folder) / file).string(), error)) {
        engine::EngineLog::Error("render: screenshots stop: " + error);
        m_failed = true;
        return;
    }
    // Counted only after a successful save, so the numbers in the file names have no gaps.
    ++m_count;
}

}  // namespace render
