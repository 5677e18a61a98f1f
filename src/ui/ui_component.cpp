/*
 * Keeps the child list and the children's raw parent pointers in agreement: whatever puts a child
 * in or takes it out also sets m_parent. The list holds the owning references, while m_parent owns
 * nothing and must be cleared before a child can outlive its component. Additions and reorderings
 * end in a stable sort by sorting order, except MoveChild, which leaves the order to its caller.
 */
#include "ui/ui_component.h"

#include <algorithm>

namespace ui {

UIComponent::~UIComponent() {
    // Children that only this component kept are disposed, so loaders and images give back what they
    // hold even when a tree is dropped without Dispose.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children) {
        child->m_parent = nullptr;
        // A count of 1 means only the local list holds the child. A child held elsewhere lives on
        // without a parent.
        if (child.use_count() == 1) child->Dispose();
    }
}

void UIComponent::AddChild(std::shared_ptr<UIObject> child) {
    if (!child || child.get() == this || child->isDisposed()) return;
    if (child->m_parent == this) return;
    // The old parent gives up its reference here; the `child` parameter keeps the object alive
    // until it is stored below.
    child->RemoveFromParent();
    child->m_parent = this;
    m_children.push_back(std::move(child));
    SortChildren();
}

void UIComponent::RemoveChild(UIObject* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    // The list may hold the last reference, so it is kept until m_parent has been cleared.
    std::shared_ptr<UIObject> keepAlive = std::move(*it);
    m_children.erase(it);
    keepAlive->m_parent = nullptr;
}

void UIComponent::RemoveChildren() {
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children) child->m_parent = nullptr;
}

int UIComponent::GetChildIndex(const UIObject* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

void UIComponent::BringChildToFront(UIObject* child) {
    const int index = GetChildIndex(child);
    if (index < 0) return;
    auto moved = std::move(m_children[index]);
    m_children.erase(m_children.begin() + index);
    // Put at the very end, then sorted back into its own group: A(0) B(0) C(5) with A brought
    // forward becomes B C A, then B A C.
    m_children.push_back(std::move(moved));
    SortChildren();
}

// Both indexes must be in range, and `to` counts after the removal: moving 3 to 1 in A B C D gives
// A D B C.
void UIComponent::MoveChild(int from, int to) {
    auto moved = std::move(m_children[from]);
    m_children.erase(m_children.begin() + from);
    m_children.insert(m_children.begin() + to, std::move(moved));
}

void UIComponent::SortChildren() {
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const auto& a, const auto& b) { return a->sortingOrder() < b->sortingOrder(); });
}

UIObject* UIComponent::GetChild(std::string_view name) const {
    for (const auto& child : m_children)
        if (child->name() == name) return child.get();
    return nullptr;
}

UIObject* UIComponent::GetChildByPath(std::string_view path) const {
    const UIComponent* component = this;
    while (true) {
        const size_t dot = path.find('.');
        UIObject* child = component->GetChild(path.substr(0, dot));
        // Without a dot, substr took the whole rest of the path, so this child is the answer. A
        // name that itself contains a dot can't be reached by path.
        if (!child || dot == std::string_view::npos) return child;
        component = dynamic_cast<UIComponent*>(child);
        if (!component) return nullptr;
        path.remove_prefix(dot + 1);
    }
}

Controller* UIComponent::AddController(std::string name, std::vector<std::string> pages) {
    // Held by unique_ptr, so the returned pointer stays valid when the vector grows.
    m_controllers.push_back(std::make_unique<Controller>(std::move(name), std::move(pages)));
    return m_controllers.back().get();
}

Controller* UIComponent::GetController(std::string_view name) const {
    for (const auto& c : m_controllers)
        if (c->name() == name) return c.get();
    return nullptr;
}

Transition* UIComponent::AddTransition(std::string name, double duration) {
    m_transitions.push_back(std::make_unique<Transition>(std::move(name), duration));
    return m_transitions.back().get();
}

Transition* UIComponent::GetTransition(std::string_view name) const {
    for (const auto& t : m_transitions)
        if (t->name() == name) return t.get();
    return nullptr;
}

void UIComponent::OnDispose() {
    for (auto& t : m_transitions) t->Stop(false);
    // Each child's Dispose calls RemoveFromParent; taking the list out and clearing m_parent first
    // keeps that from erasing entries during the loop.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children) {
        child->m_parent = nullptr;
        child->Dispose();
    }
}

}  // namespace ui
