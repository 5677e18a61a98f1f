#pragma once
// A UI object with children, controllers and transitions: what a package component becomes.
//
// Children are kept in drawing order: by sorting order, and in the order of adding among equal orders.
// Children are found by name (the first match) or by a "a.b" path through nested components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controller.h"
#include "ui/transition.h"
#include "ui/ui_object.h"

namespace ui {

class UIComponent : public UIObject {
  public:
    UIComponent() = default;
    ~UIComponent() override;

    const char* typeName() const override { return "Component"; }

    // Takes the child from its current parent, if any.
    void AddChild(std::shared_ptr<UIObject> child);
    void RemoveChild(UIObject* child);
    void RemoveChildren();
    const std::vector<std::shared_ptr<UIObject>>& children() const { return m_children; }
    int GetChildIndex(const UIObject* child) const;
    // Moves the child last among the children of its sorting order.
    void BringChildToFront(UIObject* child);

    UIObject* GetChild(std::string_view name) const;
    UIObject* GetChildByPath(std::string_view path) const;
    template <class T>
    T* GetChild(std::string_view name) const {
        return dynamic_cast<T*>(GetChild(name));
    }
    template <class T>
    T* GetChildByPath(std::string_view path) const {
        return dynamic_cast<T*>(GetChildByPath(path));
    }

    Controller* AddController(std::string name, std::vector<std::string> pages);
    Controller* GetController(std::string_view name) const;
    const std::vector<std::unique_ptr<Controller>>& controllers() const { return m_controllers; }

    // Children are cut to this component's rectangle (an "overflow: hidden" component, or a mask).
    bool clipsChildren() const { return m_clipsChildren; }
    void SetClipsChildren(bool clips) { m_clipsChildren = clips; }

    Transition* AddTransition(std::string name, double duration);
    Transition* GetTransition(std::string_view name) const;
    const std::vector<std::unique_ptr<Transition>>& transitions() const { return m_transitions; }

  protected:
    void OnDispose() override;
    // Moves a child between two places of the same sorting order.
    void MoveChild(int from, int to);

  private:
    friend class UIObject;
    void SortChildren();

    std::vector<std::shared_ptr<UIObject>> m_children;
    std::vector<std::unique_ptr<Controller>> m_controllers;
    std::vector<std::unique_ptr<Transition>> m_transitions;
    bool m_clipsChildren = false;
};

}  // namespace ui
