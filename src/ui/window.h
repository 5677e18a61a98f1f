#pragma once
// A window: a component that shows one content pane (a component made from a package) on the root.
// The content pane follows the window's size. Show adds the window to the root (or brings it to the
// front), Hide takes it away; both keep the window for showing again. Dispose ends it. Center (of
// UIObject) centres a window that is not showing on the root, too. Windows live in std::shared_ptr.
#include <memory>

#include "ui/ui_component.h"

namespace ui {

class Window : public UIComponent {
  public:
    const char* typeName() const override { return "Window"; }

    // The window takes the pane's size.
    void SetContentPane(std::shared_ptr<UIComponent> pane);
    UIComponent* contentPane() const { return m_contentPane.get(); }

    bool modal() const { return m_modal; }
    void SetModal(bool modal);

    void Show();
    void Hide();
    bool isShowing() const;
    void BringToFront() { Show(); }
    // Gives the window (and its pane) the root's size, at the root's origin.
    void MakeFullScreen();

  protected:
    void OnSizeChanged() override;
    void OnDispose() override;

  private:
    std::shared_ptr<UIComponent> m_contentPane;
    bool m_modal = false;
};

}  // namespace ui
