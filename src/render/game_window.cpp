/*
 * Shows the painted screen in an SDL window and feeds left clicks and touches to the UI's pointer
 * input. Open builds the SDL objects, sets the screen resolution and connects the clipboard; from
 * then on each LateUpdate drains the event queue first and presents a frame after it. A null m_sdl
 * means closed. Close can run from inside the event loop, so code that uses the SDL objects
 * depends on testing it.
 */
#include "render/game_window.h"

#include <SDL2/SDL.h>

#include "engine/application.h"
#include "engine/clipboard.h"
#include "engine/engine_log.h"
#include "render/screen_painter.h"
#include "ui/content_scaler.h"
#include "ui/front_end.h"

namespace render {

struct GameWindow::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;

    // A texture belongs to its renderer and a renderer to its window, so they go in that order.
    // The null tests let a half-built set be destroyed when Open fails midway.
    ~Sdl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // The video subsystem stays up until the process ends: shutting it down unloads the window
        // system's libraries, whose process-wide allocations the leak checker then cannot place.
    }
};

GameWindow::GameWindow() = default;

GameWindow::~GameWindow() {
    Close();
}

bool GameWindow::Open(int width, int height, const std::string& title, std::string& error) {
    Close();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program handles SIGINT and SIGTERM itself
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Kept local until both window and renderer exist: an early return destroys what was made and
    // leaves m_sdl null, so isOpen() stays false.
    auto sdl = std::make_unique<Sdl>();
    sdl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (sdl->window) sdl->renderer = SDL_CreateRenderer(sdl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl->window || !sdl->renderer) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_sdl = std::move(sdl);
    // Pumping first moves pending system events into SDL's queue, where the flush can drop them.
    // Events already queued for the new window go too, so the resolution is set by hand below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what an earlier window of the process left behind
    engine::Screen::SetResolution(width, height);
    ui::ContentScaler::ApplyIfScreenChanged();
    ui::FrontEnd::SetPlayerPresent(true);
    engine::Clipboard::SetBackend({[](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                                   [] {
                                       // SDL hands over an allocated string, which is copied
                                       // before SDL_free releases it.
                                       char* text = SDL_GetClipboardText();
                                       std::string copy = text ? text : "";
                                       SDL_free(text);
                                       return copy;
                                   }});
    return true;
}

void GameWindow::Close() {
    // OnDestroy and the destructor both come here; a second call, or one on a window that never
    // opened, leaves the clipboard backend and the player flag alone.
    if (!m_sdl) return;
    engine::Clipboard::SetBackend({});
    m_sdl.reset();
    ui::FrontEnd::SetPlayerPresent(false);
}

void GameWindow::OnDestroy() {
    Close();
}

engine::Vector2 GameWindow::ToUi(float x, float y) const {
    // At a scale of 2 the pixel (300, 100) becomes (150, 50).
    const float scale = ui::ContentScaler::scaleFactor();
    return {x / scale, y / scale};
}

void GameWindow::LateUpdate() {
    if (!m_sdl) return;
    HandleEvents();
    // HandleEvents may have closed the window, and Present dereferences m_sdl untested.
    if (m_sdl) Present();
}

void GameWindow::HandleEvents() {
    SDL_Event event;
    while (m_sdl && SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                engine::EngineLog::Log("render: the window was closed");
                Close();
                engine::Application::Quit(0);
                return;
            case SDL_WINDOWEVENT:
                if (event.window.windowID != 0 && event.window.windowID != SDL_GetWindowID(m_sdl->window))
                    break;
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    engine::Screen::SetResolution(event.window.data1, event.window.data2);
                    ui::ContentScaler::ApplyIfScreenChanged();
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT)
                    m_pointer.Press(ToUi(event.button.x, event.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    m_pointer.Release(ToUi(event.button.x, event.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP: {
                // SDL gives touch positions as fractions of the window: 0.25 on a screen 800 wide
                // is pixel 200, which ToUi then scales like a mouse position.
                const float x = event.tfinger.x * engine::Screen::width(),
                            y = event.tfinger.y * engine::Screen::height();
                if (event.type == SDL_FINGERDOWN)
                    m_pointer.Press(ToUi(x, y));
                else
                    m_pointer.Release(ToUi(x, y));
                break;
            }
            default:
                break;
        }
    }
}

void GameWindow::Present() {
    const Frame& frame = ScreenPainter::Paint();
    if (frame.empty()) return;
    Sdl& sdl = *m_sdl;
    // The texture is made again only when the frame's size changes. After a failed creation it is
    // null, so the next frame tries again even at the same size.
    if (!sdl.texture || sdl.textureWidth != frame.width() || sdl.textureHeight != frame.height()) {
        if (sdl.texture) SDL_DestroyTexture(sdl.texture);
        sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        frame.width(), frame.height());
        sdl.textureWidth = frame.width();
        sdl.textureHeight = frame.height();
        if (!sdl.texture) return;
    }
    SDL_UpdateTexture(sdl.texture, nullptr, frame.data(), frame.stride());
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
}

}  // namespace render
