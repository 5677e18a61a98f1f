/*
 * Manages windows as ordinary children of the root and keeps one reusable modal layer among them.
 * Showing or hiding a window changes the child list and then calls UpdateModalLayer, which takes
 * the layer out, looks for the topmost modal window and puts the layer back under it. Since
 * children are in drawing order, searches for the topmost window run from the back.
 */
#include "ui/ui_root.h"

#include "engine/engine_log.h"
#include "ui/graph.h"
#include "ui/window.h"

namespace ui {

UIRoot& UIRoot::Instance() {
    // Held by a shared_ptr because UIObject relies on shared ownership, for example in Dispose's
    // weak_from_this.
    static std::shared_ptr<UIRoot> root = [] {
        auto r = std::make_shared<UIRoot>();
        r->SetName("Root");
        return r;
    }();
    return *root;
}

void UIRoot::ShowWindow(Window& window) {
    if (window.parent() == this) {
        BringChildToFront(&window);
    } else if (auto shared = window.weak_from_this().lock()) {
        AddChild(std::move(shared));
    } else {
        engine::EngineLog::Error("ui: window " + window.name() + " is not held by a shared_ptr; not shown");
        return;
    }
    UpdateModalLayer();
}

void UIRoot::HideWindow(Window& window) {
    if (window.parent() != this) return;
    RemoveChild(&window);
    UpdateModalLayer();
}

Window* UIRoot::GetTopWindow() const {
    for (auto it = children().rbegin(); it != children().rend(); ++it)
        if (auto* window = dynamic_cast<Window*>(it->get())) return window;
    return nullptr;
}

void UIRoot::SetModalLayerColor(engine::Color color) {
    m_modalLayerColor = color;
    if (m_modalLayer) m_modalLayer->SetColor(color);
}

bool UIRoot::hasModalWindow() const {
    for (const auto& child : children())
        if (auto* window = dynamic_cast<Window*>(child.get()); window && window->modal()) return true;
    return false;
}

Graph* UIRoot::modalLayer() const {
    // The layer object is kept for reuse after it is taken away, so having a parent is what tells
    // that it shows.
    return m_modalLayer && m_modalLayer->parent() ? m_modalLayer.get() : nullptr;
}

void UIRoot::UpdateModalLayer() {
    // Taken out first because AddChild ignores an object that is already a child and would leave
    // it in its old place.
    if (m_modalLayer) RemoveChild(m_modalLayer.get());
    Window* top = nullptr;
    for (auto it = children().rbegin(); it != children().rend() && !top; ++it)
        if (auto* window = dynamic_cast<Window*>(it->get()); window && window->modal()) top = window;
    if (!top) return;
    if (!m_modalLayer) {
        m_modalLayer = std::make_shared<Graph>();
        m_modalLayer->SetName("ModalLayer");
    }
    m_modalLayer->SetColor(m_modalLayerColor);
    m_modalLayer->SetSize(width(), height());
    m_modalLayer->SetSortingOrder(top->sortingOrder());
    // Added last among its sorting order, then moved right below the window.
    AddChild(m_modalLayer);
    const int layerIndex = GetChildIndex(m_modalLayer.get());
    const int windowIndex = GetChildIndex(top);
    // With A, modal M, B and layer L all of one sorting order, L is at 3 and M at 1; the move
    // gives A L M B. Sharing M's order keeps the list sorted.
    if (layerIndex > windowIndex) MoveChild(layerIndex, windowIndex);
}

void UIRoot::OnSizeChanged() {
    if (m_modalLayer) m_modalLayer->SetSize(width(), height());
}

}  // namespace ui
