#pragma once
// Shared set-up of the UI tests: an engine with a UIStage on a manual clock, the toolkit's process-wide
// state cleared before and after each test, and packages served from memory.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "support/log_capture.h"
#include "ui/content_scaler.h"
#include "ui/font_manager.h"
#include "ui/object_factory.h"
#include "ui/package.h"
#include "ui/timers.h"
#include "ui/tweens.h"
#include "ui/ui_root.h"
#include "ui/ui_stage.h"

namespace ui_test {

// Asset bytes by asset path, handed to packages as their load function; counts the loads.
struct MemoryAssets {
    std::map<std::string, std::string> files;
    int loads = 0;

    ui::LoadFunction Function() {
        return [this](const std::string& path) -> ui::LoadedAsset {
            ++loads;
            auto it = files.find(path);
            if (it == files.end()) return {"", "asset not found"};
            return {it->second, ""};
        };
    }
};

// A PNG of `w` x `h` opaque white pixels.
inline std::string Png(int w, int h) {
    engine::Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255)};
    std::string out, error;
    engine::EncodePng(image, out, error);
    return out;
}

inline void ResetToolkit() {
    ui::Package::RemoveAllPackages();
    ui::Timers::Instance().Clear();
    ui::Tweens::Instance().KillAll();
    ui::UIRoot::Instance().RemoveChildren();
    ui::ObjectFactory::SetLoaderCreator(nullptr);
    ui::FontManager::Clear();
    ui::FontManager::SetDefaultFont("");
    engine::Application::Reset();
    ui::ContentScaler::SetContentScaleFactor(0, 0);
}

class UITest : public ::testing::Test {
  protected:
    UITest() {
        ResetToolkit();
        engine.CreateNode("UI")->AddComponent<ui::UIStage>();
    }
    ~UITest() override { ResetToolkit(); }

    // Runs `frames` frames of `seconds` each.
    void Step(double seconds, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(seconds);
    }

    testing_support::LogCapture log;
    engine::Engine engine;
};

}  // namespace ui_test
