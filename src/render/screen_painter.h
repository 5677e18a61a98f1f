#pragma once
// What the screen shows: the views of the running engine's cameras (in depth order) and over them the UI
// root, drawn at the screen's size in pixels with the content scaler's factor from UI units to pixels.
// One painter and one frame for the process, shared by the window, the screenshot recorder and the
// scripts' UI.Screenshot. Main thread only.
#include <string>

#include "render/frame.h"
#include "render/scene_painter.h"
#include "render/ui_painter.h"

namespace render {

class ScreenPainter {
  public:
    // Draws the root now; the frame stays valid until the next Paint.
    static const Frame& Paint();
    static UIPainter& painter();
    static ScenePainter& scene();
    // Draws the root and writes it as PNG to `path` (a relative path lies in the persistent data folder).
    static bool Save(const std::string& path, std::string& error);
    // Makes Save the toolkit's screenshot taker (UI.Screenshot).
    static void Install();
};

}  // namespace render
