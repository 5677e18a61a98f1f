/*
 * Keeps one child pane matched to the window's size and leaves showing, hiding and the modal layer
 * to the single UIRoot. Whether the window shows is not stored but read from its parent. The pane
 * gives the window its size when it is set; from then on OnSizeChanged passes the window's size
 * down to it.
 */
#include "ui/window.h"

#include "ui/ui_root.h"

namespace ui {

void Window::SetContentPane(std::shared_ptr<UIComponent> pane) {
    if (pane == m_contentPane) return;
    if (m_contentPane) RemoveChild(m_contentPane.get());
    m_contentPane = std::move(pane);
    // A null pane only removes the old one; the window keeps its size.
    if (!m_contentPane) return;
    m_contentPane->SetPosition(0, 0);
    AddChild(m_contentPane);
    SetSize(m_contentPane->width(), m_contentPane->height());
}

void Window::SetModal(bool modal) {
    m_modal = modal;
    if (isShowing()) UIRoot::Instance().UpdateModalLayer();
}

void Window::Show() {
    if (!isDisposed()) UIRoot::Instance().ShowWindow(*this);
}

void Window::Hide() {
    UIRoot::Instance().HideWindow(*this);
}

bool Window::isShowing() const {
    return parent() == &UIRoot::Instance();
}

void Window::MakeFullScreen() {
    const UIRoot& root = UIRoot::Instance();
    SetPosition(0, 0);
    SetSize(root.width(), root.height());
}

void Window::OnSizeChanged() {
    if (m_contentPane) m_contentPane->SetSize(width(), height());
}

void Window::OnDispose() {
    const bool wasModal = m_modal;
    m_contentPane.reset();
    UIComponent::OnDispose();
    // Comes after the base class's disposal, so the modal layer is worked out without this
    // window's content.
    if (wasModal) UIRoot::Instance().UpdateModalLayer();
}

}  // namespace ui
