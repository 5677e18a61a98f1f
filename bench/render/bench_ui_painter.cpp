// Drawing the demo's login screen at 1080 x 1920 with the drawing layer, against cairo filling the same
// surface with one colour (the memory-bandwidth floor of this path), in the same program on one core.
// items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "render/ui_painter.h"
#include "ui/package.h"
#include "ui/text_field.h"
#include "ui/ui_root.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1080, kHeight = 1920;

// The loader handed to AddPackage: it returns the file's bytes with an empty error, or no bytes
// and "missing" when the file can't be opened.
ui::LoadedAsset ReadDemoAsset(const std::string& assetPath) {
    std::ifstream in(fs::path(GAMEHOST_DEMO_DIR) / "v2" / assetPath, std::ios::binary);
    if (!in) return {"", "missing"};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return {bytes.str(), ""};
}

// The login window as the demo's script fills it.
std::shared_ptr<ui::Window> ShowLoginWindow() {
    // The root gets the size of the frame painted later, and gets it before the window is made
    // full screen.
    ui::UIRoot::Instance().SetSize(kWidth, kHeight);
    ui::Package::AddPackage("Assets/ResSource/FGUI/Res_Login/Res_Login", ReadDemoAsset);
    ui::Package::AddPackage("Assets/ResSource/FGUI/Login/Login", ReadDemoAsset);
    auto pane = ui::Package::CreateObject("Login", "LoginWnd");
    // A null result travels up to the benchmark, which skips with an error instead of timing an
    // empty screen.
    if (!pane) return nullptr;
    pane->GetChild<ui::TextField>("txtVersion")->SetText("内容版本 2（update 2）");
    pane->GetChild<ui::TextField>("txtAccount")->SetText("账号: demo");
    pane->GetChild<ui::TextField>("txtNoticeTitle")->SetText("版本 2 更新公告");
    // Chinese text with a line break, so the notice takes more than one line to draw.
    pane->GetChild<ui::TextField>("txtNotice")->SetText("新英雄、新图标颜色已下载。\n旧的欢迎公告已移除。");
    auto window = std::make_shared<ui::Window>();
    window->SetContentPane(pane);
    window->MakeFullScreen();
    window->Show();
    return window;
}

void BM_DrawLoginScreen(benchmark::State& state) {
    auto window = ShowLoginWindow();
    if (!window) {
        state.SkipWithError("the demo's Login package did not load");
        return;
    }
    // Painter and frame are made once and reused, so the loop times repeated drawing and not their
    // construction.
    render::UIPainter painter;
    render::Frame frame(kWidth, kHeight);
    for (auto _ : state) {
        painter.Paint(ui::UIRoot::Instance(), 1, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = painter.stats().objects;
    state.counters["texts"] = painter.stats().texts;
    // The root and the packages are shared by the whole program, so the window and then the
    // packages are removed before another benchmark runs.
    window->Dispose();
    ui::Package::RemoveAllPackages();
}
BENCHMARK(BM_DrawLoginScreen)->Unit(benchmark::kMillisecond);

// Fills all 1080 x 1920 = 2,073,600 pixels once per iteration, in a frame of the same size as the
// login screen's.
void BM_FillOneColour(benchmark::State& state) {
    render::Frame frame(kWidth, kHeight);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(frame.surface());
        // An opaque colour: each pixel is simply replaced, with no blending against what was
        // there.
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Completes any pending cairo drawing before the pixels are reached through data().
        cairo_surface_flush(frame.surface());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillOneColour)->Unit(benchmark::kMillisecond);

}  // namespace
