/*
 * Finds the object under a point by walking the draw list from front to back, then climbs to the
 * nearest button for clicks. PointerInput remembers the button between Press and Release, and both
 * look their point up in a freshly built list.
 */
#include "ui/hit_test.h"

#include <typeinfo>

#include "engine/application.h"
#include "ui/button.h"
#include "ui/draw_list.h"
#include "ui/ui_root.h"
#include "ui/window.h"

namespace ui {

namespace {
bool HasSurface(const UIObject& o) {
    // An exact type test: classes derived from UIComponent, such as a graph, still have a surface.
    return typeid(o) != typeid(UIComponent) && !dynamic_cast<const Window*>(&o) &&
           !dynamic_cast<const UIRoot*>(&o);
}
}  // namespace

const UIObject* HitTest(const UIObject& top, engine::Vector2 point) {
    const DrawList list = BuildDrawList(top);
    for (auto it = list.entries.rbegin(); it != list.entries.rend(); ++it) {
        if (!it->object->touchable() || !HasSurface(*it->object)) continue;
        Affine inverse;
        if (!it->transform.Invert(inverse)) continue;
        const engine::Vector2 p = inverse.Apply(point);
        // The far edges are outside: a width of 100 accepts x from 0 up to but not including 100.
        if (p.x < 0 || p.y < 0 || p.x >= it->object->width() || p.y >= it->object->height()) continue;
        if (InsideClip(list, it->clip, point)) return it->object;
    }
    return nullptr;
}

Button* ButtonAt(engine::Vector2 point) {
    const UIObject* hit = HitTest(UIRoot::Instance(), point);
    // The tree is the toolkit's own and lives on the main thread; the draw list only reads it.
    for (auto* o = const_cast<UIObject*>(hit); o; o = o->parent())
        if (auto* button = dynamic_cast<Button*>(o)) return button;
    return nullptr;
}

void PointerInput::Press(engine::Vector2 point) {
    engine::Input::RecordPress();
    m_pressed = ButtonAt(point);
}

Button* PointerInput::Release(engine::Vector2 point) {
    const Button* pressed = m_pressed;
    m_pressed = nullptr;
    Button* button = ButtonAt(point);
    // The remembered pointer is only compared, never dereferenced, so the button of the press need
    // not exist any more.
    if (!button || button != pressed) return nullptr;
    return button->Click() ? button : nullptr;
}

}  // namespace ui
