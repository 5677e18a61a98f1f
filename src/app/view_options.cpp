/*
 * Turns the command-line options for watching a run into a ViewOptions, and that into engine
 * nodes. AddViewOptions ties each option to the caller's struct, CheckViewOptions then refuses
 * options that lack the one they depend on, and AttachViews builds the window and the recorder
 * from the result. The struct must outlive the parse, because the option callbacks hold a
 * reference to it.
 */
#include "app/view_options.h"

#include <charconv>

#include "cli/command_line_convention.h"
#include "engine/engine.h"
#include "render/game_window.h"
#include "render/screen_painter.h"
#include "render/screenshot_recorder.h"

namespace app {

namespace {

// The whole text must be a number: from_chars stops at the first other character and the end check
// then fails, so "12px" and "" are refused, and an overflow shows in `ec`. `out` may have changed
// even when the result is false: "0" sets it to 0.
bool ParsePositive(const std::string& text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

// "WxH" with sides from 16 to 8192 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x: "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" as the
    // height, which ParsePositive refuses.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    if (!ParsePositive(text.substr(0, x), width) || !ParsePositive(text.substr(x + 1), height)) return false;
    return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

}  // namespace

void AddViewOptions(CLI::App& command, ViewOptions& o) {
    command
        .add_option("--screenshots", o.screenshots,
                    "write a PNG of the screen to DIR each time what it shows changes")
        ->type_name("DIR");
    command
        .add_option_function<std::string>(
            "--screenshot-every",
            [&o](const std::string& v) {
                if (!ParsePositive(v, o.screenshotEvery))
                    throw CLI::ValidationError("--screenshot-every takes a number of frames above 0, not \"" +
                                               v + "\"");
            },
            "and every N frames")
        ->type_name("N");
    command.add_flag("--window", o.window, "show the game in a window (default 540x960) and take its clicks");
    command
        .add_option_function<std::string>(
            "--size",
            [&o](const std::string& v) {
                if (!ParseSize(v, o.width, o.height))
                    throw CLI::ValidationError(
                        "--size takes WIDTHxHEIGHT in pixels (16 to 8192 each), not \"" + v + "\"");
                // Typing the default 540x960 leaves the same numbers as typing nothing, so
                // CheckViewOptions needs this flag to tell them apart.
                o.sizeGiven = true;
            },
            "the window's size")
        ->type_name("WxH");
}

bool CheckViewOptions(const ViewOptions& o, std::string& error) {
    // The parser refuses 0, so a value above 0 means the option was given.
    if (o.screenshotEvery > 0 && o.screenshots.empty()) {
        error = "--screenshot-every needs --screenshots DIR";
        return false;
    }
    if (o.sizeGiven && !o.window) {
        error = "--size needs --window";
        return false;
    }
    return true;
}

bool AttachViews(engine::Engine& engine, const ViewOptions& o, std::string& error) {
    render::ScreenPainter::Install();
    if (o.window) {
        engine::Node* node = engine.CreateNode("GameWindow");
        engine.DontDestroyOnLoad(node);
        if (!node->AddComponent<render::GameWindow>()->Open(o.width, o.height, "gamehost", error))
            return false;
    }
    if (!o.screenshots.empty()) {
        engine::Node* node = engine.CreateNode("ScreenshotRecorder");
        engine.DontDestroyOnLoad(node);
        node->AddComponent<render::ScreenshotRecorder>()->Configure(o.screenshots, o.screenshotEvery);
    }
    return true;
}

}  // namespace app
