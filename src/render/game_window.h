#pragma once
// A real window showing the UI every frame: SDL2 with a software renderer, the screen's frame uploaded as
// a streaming texture (no GPU needed). The window's size is the screen's size, so a resize rescales the
// UI through the content scaler; mouse clicks and touches go to the toolkit's hit testing (the button
// under the press and the release is clicked); closing the window quits the application. While the
// window is open the toolkit knows a player is present. One window per process; main thread only.
#include <memory>
#include <string>

#include "engine/component.h"
#include "ui/hit_test.h"

namespace render {

class GameWindow : public engine::Component {
  public:
    GameWindow();
    ~GameWindow() override;

    // Opens the window of `width` x `height` pixels; false with `error` when there is no display.
    bool Open(int width, int height, const std::string& title, std::string& error);
    bool isOpen() const { return m_sdl != nullptr; }

    // Handles the window's events, then draws the frame and shows it.
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    struct Sdl;
    void HandleEvents();
    void Present();
    void Close();
    // A window pixel in the root's UI units.
    engine::Vector2 ToUi(float x, float y) const;

    std::unique_ptr<Sdl> m_sdl;
    ui::PointerInput m_pointer;
};

}  // namespace render
