// The window with SDL's headless "dummy" video driver: touches and clicks injected as SDL events reach
// the toolkit's buttons, a resize rescales the UI, and closing the window quits.
#include "render/game_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/application.h"
#include "engine/clipboard.h"
#include "render_fixture.h"
#include "ui/button.h"
#include "ui/content_scaler.h"
#include "ui/front_end.h"
#include "ui/window.h"

namespace {

using namespace render_test;

// Opens a real GameWindow on SDL's dummy driver and drives it through SDL's event queue, as a
// player's input would arrive. Events are pushed first and take effect in the next Step, which
// runs a frame; the tests then look at the click count, the screen size, the scale factor or the
// clipboard. The window is half the design size, so design coordinates are halved to aim at the
// button.
class GameWindowTest : public ui_test::UITest {
  protected:
    void SetUp() override {
        // Must be set before Open: SDL picks its video driver when the video part starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ui::ContentScaler::SetContentScaleFactor(1080, 1920);
        node = engine.CreateNode("GameWindow");
        window = node->AddComponent<render::GameWindow>();
        std::string error;
        // Without a video driver the test is skipped, not failed; gtest then leaves out the test
        // body but still calls TearDown.
        if (!window->Open(540, 960, "gamehost", error)) GTEST_SKIP() << "no SDL video driver: " << error;
        // A 400 x 110 button at (340, 1400) of the 1080 x 1920 design: (170, 700) to (370, 755) in the
        // window.
        auto pane = Top(1080, 1920);
        auto button = std::make_shared<ui::Button>();
        button->SetPosition(340, 1400);
        button->SetSize(400, 110);
        button->AddChild(Box(0, 0, 400, 110, {1, 0.5f, 0, 1}));
        button->SetClickHandler([this] { ++clicks; });
        pane->AddChild(button);
        ui_window = std::make_shared<ui::Window>();
        ui_window->SetContentPane(pane);
        ui_window->Show();
    }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // value on error. A failed ASSERT leaves this helper, not the test that called it.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event Finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // SDL gives touch positions as fractions of the window, 0 to 1, so callers divide by the
        // window's size; mouse events carry whole window pixels.
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    engine::Node* node = nullptr;
    render::GameWindow* window = nullptr;
    std::shared_ptr<ui::Window> ui_window;
    int clicks = 0;
};

TEST_F(GameWindowTest, TouchesAndClicksPressTheButtonUnderThem) {
    EXPECT_TRUE(ui::FrontEnd::playerPresent());
    EXPECT_EQ(engine::Screen::width(), 540);
    Step(1.0 / 30);
    // 540 / 1080 and 960 / 1920 are both 0.5.
    EXPECT_FLOAT_EQ(ui::ContentScaler::scaleFactor(), 0.5f);

    // (270, 727) is the middle of the button: 170 + 200 / 2 and about 700 + 55 / 2.
    Push(Finger(SDL_FINGERDOWN, 270.0f / 540, 727.0f / 960));
    Push(Finger(SDL_FINGERUP, 270.0f / 540, 727.0f / 960));
    Step(1.0 / 30);
    EXPECT_EQ(clicks, 1);

    Push(Mouse(SDL_MOUSEBUTTONDOWN, 200, 710));
    Push(Mouse(SDL_MOUSEBUTTONUP, 200, 710));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));  // beside the button
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 100));
    Step(1.0 / 30);
    // One more than after the touch: the click at (200, 710) counts, the one at (100, 100) does
    // not.
    EXPECT_EQ(clicks, 2);
}

TEST_F(GameWindowTest, AResizeRescalesTheUiAndClosingQuits) {
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // data1 and data2 are the new width and height; 360 x 640 keeps the design's proportions, so
    // both directions scale by 1/3.
    resize.window.data1 = 360;
    resize.window.data2 = 640;
    Push(resize);
    Step(1.0 / 30);
    EXPECT_EQ(engine::Screen::width(), 360);
    EXPECT_FLOAT_EQ(ui::ContentScaler::scaleFactor(), 1.0f / 3);
    // In the design the centre is (540, 1455); a third of that is (180, 485). A click here lands
    // if input and layout both use the new scale.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 180, 485));  // the button's centre at a third of the design
    Push(Mouse(SDL_MOUSEBUTTONUP, 180, 485));
    Step(1.0 / 30);
    EXPECT_EQ(clicks, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Step(1.0 / 30);
    Step(1.0 / 30);
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(ui::FrontEnd::playerPresent());
    EXPECT_TRUE(engine.hasQuit());
}

TEST_F(GameWindowTest, TheClipboardIsTheDesktopsWhileTheWindowIsOpen) {
    engine::Clipboard::SetText("copied in the window");
    char* desktop = SDL_GetClipboardText();
    EXPECT_STREQ(desktop, "copied in the window");
    // SDL_GetClipboardText hands over a copy that the caller must free with SDL_free.
    SDL_free(desktop);

    // Set through SDL, past the engine: GetText must ask the desktop, not return the text it was
    // last given.
    SDL_SetClipboardText("copied elsewhere");
    EXPECT_EQ(engine::Clipboard::GetText(), "copied elsewhere");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Step(1.0 / 30);
    ASSERT_FALSE(window->isOpen());
    engine::Clipboard::SetText("kept in the process");
    EXPECT_EQ(engine::Clipboard::GetText(), "kept in the process");
    desktop = SDL_GetClipboardText();
    EXPECT_STREQ(desktop, "copied elsewhere") << "a closed window's desktop clipboard is left alone";
    SDL_free(desktop);
}

}  // namespace
