#pragma once
// How a run is seen besides the log: screenshots into a folder and a real window. Shared by
// `gamehost run` and the demo program.
#include <string>

namespace CLI {
class App;
}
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

// Adds --screenshots, --screenshot-every, --window and --size to a command.
void AddViewOptions(CLI::App& command, ViewOptions& options);
// Options that need another one: --screenshot-every needs --screenshots, --size needs --window.
bool CheckViewOptions(const ViewOptions& options, std::string& error);

// Installs the screenshot taker of the scripts (UI.Screenshot) and adds the screenshot recorder and the
// window to `engine` on nodes that survive scene changes. False with `error` when the window cannot open.
bool AttachViews(engine::Engine& engine, const ViewOptions& options, std::string& error);

}  // namespace app
