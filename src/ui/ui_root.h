#pragma once
// The root of the UI tree: everything a player sees hangs below it. Its size is the screen's size in UI
// units (ContentScaler sets it). Windows are shown by adding them to the root; while a modal window shows,
// the modal layer (a graph of the modal layer colour, the root's size) sits right below the topmost one.
#include <memory>

#include "engine/math.h"
#include "ui/ui_component.h"

namespace ui {

class Graph;
class Window;

class UIRoot : public UIComponent {
  public:
    // The one root, made on first use.
    static UIRoot& Instance();

    const char* typeName() const override { return "Root"; }

    // Adds the window on top of the others of its sorting order (or brings it there when showing).
    void ShowWindow(Window& window);
    void HideWindow(Window& window);
    // The topmost showing window, or null.
    Window* GetTopWindow() const;

    const engine::Color& modalLayerColor() const { return m_modalLayerColor; }
    void SetModalLayerColor(engine::Color color);
    bool hasModalWindow() const;
    // The modal layer object while a modal window shows, else null.
    Graph* modalLayer() const;
    // Puts the modal layer below the topmost modal window, or takes it away when none shows.
    void UpdateModalLayer();

  protected:
    void OnSizeChanged() override;

  private:
    engine::Color m_modalLayerColor{0.2f, 0.2f, 0.2f, 0.5f};
    std::shared_ptr<Graph> m_modalLayer;
};

}  // namespace ui
