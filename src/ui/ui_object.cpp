/*
 * Implements geometry, visibility and lifetime for one node of the tree, mostly by walking the
 * m_parent chain. A chain that ends at the UIRoot instance is on stage; any other is detached.
 * Changes that affect siblings or subclasses are passed on: a new sorting order makes the parent
 * sort again, and a new size calls OnSizeChanged after it is stored.
 */
#include "ui/ui_object.h"

#include <algorithm>

#include "ui/controller.h"
#include "ui/ui_component.h"
#include "ui/ui_root.h"

namespace ui {

void UIObject::SetPosition(float x, float y) {
    m_position.x = x;
    m_position.y = y;
}

void UIObject::SetSize(float width, float height) {
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    if (m_size.x == width && m_size.y == height) return;
    m_size = {width, height};
    OnSizeChanged();
}

void UIObject::SetAlpha(float alpha) {
    m_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

// The pages are compared with the controller's selectedIndex. An empty controller name removes the
// condition, while an empty page list with an existing controller hides the object.
void UIObject::SetDisplayPages(std::string controller, std::vector<int> pages) {
    m_displayController = std::move(controller);
    m_displayPages = std::move(pages);
}

bool UIObject::isVisible() const {
    if (!m_visible) return false;
    if (m_displayController.empty() || !m_parent) return true;
    const Controller* controller = m_parent->GetController(m_displayController);
    // A condition naming a controller the parent doesn't have is ignored, so the object stays
    // visible.
    if (!controller) return true;
    return std::find(m_displayPages.begin(), m_displayPages.end(), controller->selectedIndex()) !=
           m_displayPages.end();
}

bool UIObject::isVisibleOnScreen() const {
    for (const UIObject* o = this; o; o = o->m_parent) {
        if (!o->isVisible()) return false;
        if (o == &UIRoot::Instance()) return true;
    }
    return false;
}

void UIObject::SetSortingOrder(int order) {
    if (m_sortingOrder == order) return;
    m_sortingOrder = order;
    if (m_parent) m_parent->SortChildren();
}

bool UIObject::onStage() const {
    const UIObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o == &UIRoot::Instance();
}

void UIObject::RemoveFromParent() {
    if (m_parent) m_parent->RemoveChild(this);
}

engine::Rect UIObject::RectInRoot() const {
    // Each level maps a point p of the object to pos + pivot*size + scale*(p - pivot*size) in its parent.
    engine::Rect r{0, 0, m_size.x, m_size.y};
    for (const UIObject* o = this; o && o != &UIRoot::Instance(); o = o->m_parent) {
        // For position 10, width 100, pivot 0.5 and scale 0.5, px is 50 and x becomes 10 + 50 +
        // 0.5 * (0 - 50) = 35 with width 50, so the centre stays at 60.
        const float px = o->m_pivot.x * o->m_size.x, py = o->m_pivot.y * o->m_size.y;
        r.x = o->m_position.x + px + o->m_scale.x * (r.x - px);
        r.y = o->m_position.y + py + o->m_scale.y * (r.y - py);
        r.width *= o->m_scale.x;
        r.height *= o->m_scale.y;
    }
    return r;
}

void UIObject::Center() {
    const UIObject& area = m_parent ? static_cast<const UIObject&>(*m_parent) : UIRoot::Instance();
    SetPosition((area.width() - m_size.x) / 2, (area.height() - m_size.y) / 2);
}

void UIObject::Dispose() {
    if (isDisposed()) return;
    auto keepAlive = weak_from_this().lock();  // the parent may hold the last reference
    RemoveFromParent();
    // Runs after the removal, so overrides see no parent. UIComponent's override disposes the
    // children from here, which takes the whole subtree down.
    OnDispose();
    ClearHandles();
}

}  // namespace ui
