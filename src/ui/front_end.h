#pragma once
// What the program in front of the toolkit offers to scripts: a screenshot of what the UI shows (the
// drawing layer installs the taker; without one a screenshot fails) and whether a player is there to
// press buttons (a window), so a headless game can press them itself. Main thread only.
#include <functional>
#include <string>

namespace ui {

class FrontEnd {
  public:
    // Writes a picture of the UI to `path`; false with `error`.
    using ScreenshotTaker = std::function<bool(const std::string& path, std::string& error)>;

    static void SetScreenshotTaker(ScreenshotTaker taker);
    static bool TakeScreenshot(const std::string& path, std::string& error);

    static bool playerPresent();
    static void SetPlayerPresent(bool present);
};

}  // namespace ui
