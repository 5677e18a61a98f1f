#include "engine/node.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/hook_guard.h"

namespace engine {
namespace {

// Runs OnEnable or OnDisable behind the frame's exception boundary.
void CallActivation(Component* c, bool enable) {
    Handle<Component> alive(c);
    const char* hook = enable ? "OnEnable" : "OnDisable";
    Guarded([c, enable] { enable ? c->OnEnable() : c->OnDisable(); },
            [&] { return HookSite(alive.Get(), hook); });
}

}  // namespace

Node::~Node() = default;

void Node::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    UpdateHierarchyActive(m_parent ? m_parent->activeInHierarchy() : true);
}

void Node::UpdateHierarchyActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        for (size_t i = 0; i < m_components.size(); ++i) {
            Component* c = m_components[i].get();
            if (!c->m_awake || c->IsDestroyed()) continue;
            const bool runs = c->isActiveAndEnabled();
            Handle<Component> alive(c);
            if (runs && !c->m_wasActive) {
                c->m_wasActive = true;
                CallActivation(c, true);
            } else if (!runs && c->m_wasActive) {
                c->m_wasActive = false;
                CallActivation(c, false);
            }
            if (alive) c->RefreshRunning();
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateHierarchyActive(m_activeInHierarchy);
}

Vector3 Node::position() const {
    return m_parent ? m_parent->position() + localPosition : localPosition;
}

void Node::SetParent(Node* parent) {
    if (parent == m_parent || parent == this) return;
    for (Node* p = parent; p; p = p->m_parent)
        if (p == this) return;  // would make a cycle
    auto& from = m_parent ? m_parent->m_children : m_engine->m_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& n) { return n.get() == this; });
    if (it == from.end()) return;
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    m_parent = parent;
    if (parent) {
        SetSceneRecursive(parent->m_scene);
        parent->m_children.push_back(std::move(self));
    } else {
        m_engine->m_roots.push_back(std::move(self));
    }
    UpdateHierarchyActive(parent ? parent->activeInHierarchy() : true);
}

void Node::SetSceneRecursive(int scene) {
    m_scene = scene;
    for (auto& child : m_children) child->SetSceneRecursive(scene);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& child : current->m_children)
            if (!child->IsDestroyed() && child->name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

Component* Node::Attach(std::unique_ptr<Component> component, bool awake) {
    Component* c = component.get();
    c->m_node = this;
    m_components.push_back(std::move(component));
    m_engine->Register(c);
    if (awake) {
        Handle<Component> alive(c);
        RunAwake(c);
        if (alive && c->isActiveAndEnabled() && !c->m_wasActive) {
            c->m_wasActive = true;
            CallActivation(c, true);
        }
    }
    return c;
}

void Node::RunAwake(Component* c) {
    Handle<Component> alive(c);
    c->m_awake = true;
    // A component that failed to wake stays disabled: it neither enables nor starts.
    if (!Guarded([c] { c->Awake(); }, [&] { return HookSite(alive.Get(), "Awake"); }) && alive)
        c->m_enabled = false;
}

void Node::AwakeTree() {
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (c->m_awake || c->IsDestroyed()) continue;
        RunAwake(c);
    }
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (!c->IsDestroyed() && c->isActiveAndEnabled() && !c->m_wasActive) {
            c->m_wasActive = true;
            CallActivation(c, true);
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->AwakeTree();
}

}  // namespace engine
