#pragma once
// Base of every UI object: a name, a place in the tree and real geometry.
//
// Geometry: the position is the top-left corner in the parent's coordinates (z for objects that host 3D
// content), the size is unscaled, and scale and rotation turn around the pivot (0..1 of the size).
// Visibility is the object's own flag combined with an optional display condition: visible only while a
// controller of the parent shows one of the given pages. Higher sorting orders draw above lower ones;
// equal orders keep the order of adding.
//
// Ownership: objects live in std::shared_ptr; a component owns its children. Dispose removes the object
// from its parent, disposes its children and makes engine::Handle<T> to it read as empty; the memory goes
// when the last shared_ptr does. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace ui {

class UIComponent;

class UIObject : public engine::Object, public std::enable_shared_from_this<UIObject> {
  public:
    UIObject() = default;
    ~UIObject() override = default;

    // The kind shown by DumpTree ("Text", "Button", ...).
    virtual const char* typeName() const { return "Object"; }
    // Extra state shown by DumpTree (text, title, value, url, ...), or "".
    virtual std::string Describe() const { return {}; }

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    float x() const { return m_position.x; }
    float y() const { return m_position.y; }
    float z() const { return m_position.z; }
    void SetPosition(float x, float y);
    void SetZ(float z) { m_position.z = z; }
    float width() const { return m_size.x; }
    float height() const { return m_size.y; }
    void SetSize(float width, float height);
    float pivotX() const { return m_pivot.x; }
    float pivotY() const { return m_pivot.y; }
    void SetPivot(float x, float y) { m_pivot = {x, y}; }
    float scaleX() const { return m_scale.x; }
    float scaleY() const { return m_scale.y; }
    void SetScale(float x, float y) { m_scale = {x, y}; }
    float rotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    // Turn about the vertical axis (a card flip); drawing only, the rectangle is unchanged.
    float rotationY() const { return m_rotationY; }
    void SetRotationY(float degrees) { m_rotationY = degrees; }
    float alpha() const { return m_alpha; }
    void SetAlpha(float alpha);

    bool visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Shown only while the parent's controller `controller` is on one of `pages`.
    void SetDisplayPages(std::string controller, std::vector<int> pages);
    // The own flag and the display condition.
    bool isVisible() const;
    // Under the root, with this object and every parent visible.
    bool isVisibleOnScreen() const;

    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order);

    // Whether a click or touch can land on this object (default true). An untouchable object lets the
    // pointer through to what lies below it; its children are still touchable.
    bool touchable() const { return m_touchable; }
    void SetTouchable(bool touchable) { m_touchable = touchable; }

    UIComponent* parent() const { return m_parent; }
    bool onStage() const;
    void RemoveFromParent();

    // The object's rectangle in the root's coordinates (scale and pivot applied, rotation not).
    engine::Rect RectInRoot() const;
    // Centres the object in its parent, or on the root when it has none.
    void Center();

    bool isDisposed() const { return IsDestroyed(); }
    void Dispose();

  protected:
    virtual void OnSizeChanged() {}
    virtual void OnDispose() {}

  private:
    friend class UIComponent;

    std::string m_name;
    engine::Vector3 m_position;
    engine::Vector2 m_size;
    engine::Vector2 m_pivot;
    engine::Vector2 m_scale{1, 1};
    float m_rotation = 0;
    float m_rotationY = 0;
    float m_alpha = 1;
    bool m_visible = true;
    std::string m_displayController;
    std::vector<int> m_displayPages;
    int m_sortingOrder = 0;
    bool m_touchable = true;
    UIComponent* m_parent = nullptr;
};

}  // namespace ui
