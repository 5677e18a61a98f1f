#pragma once
// How a run is seen besides the log: screenshots into a folder and a real window. Shared by
// `gamehost run` and the demo program.
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

struct ViewOptions {
    std::string screenshots;  // folder for the PNG screenshots; empty: none
    int screenshotEvery = 0;  // also every this many frames (0: only when the UI changes)
    bool window = false;
    int width = 540, height = 960;  // the window's size in pixels
    bool sizeGiven = false;
};

enum class ViewOptionResult { NotMine, Taken, Bad };

// Reads the view option at args[i] and its value (advancing i past it). Bad sets `error`.
ViewOptionResult ParseViewOption(const std::vector<std::string>& args, size_t& i, ViewOptions& options,
                                 std::string& error);
// Options that need another one: --screenshot-every needs --screenshots, --size needs --window.
bool CheckViewOptions(const ViewOptions& options, std::string& error);
// The lines of the usage text for these options, indented by `indent` spaces.
std::string ViewUsageText(int indent);

// Installs the screenshot taker of the scripts (UI.Screenshot) and adds the screenshot recorder and the
// window to `engine` on nodes that survive scene changes. False with `error` when the window cannot open.
bool AttachViews(engine::Engine& engine, const ViewOptions& options, std::string& error);

}  // namespace app
