/*
 * Flattens a tree of UI objects into entries with transforms relative to the top object,
 * accumulated alpha and a clip index. Collect walks depth first, so a parent precedes its
 * children. Clips link to their enclosing clip by index, and InsideClip follows that chain
 * outward.
 */
#include "ui/draw_list.h"

#include <cmath>
#include <numbers>

#include "ui/ui_component.h"

namespace ui {

// Applies this transform first and `o` second: a shift by 10 then a scale of 2 takes x = 1 to 22,
// the other order to 12.
Affine Affine::Then(const Affine& o) const {
    return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

engine::Vector2 Affine::Apply(engine::Vector2 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

bool Affine::Invert(Affine& out) const {
    const float det = a * d - b * c;
    // A zero scale collapses the area and cannot be undone; `out` is then left untouched.
    if (std::abs(det) < 1e-12f) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    return true;
}

namespace {

// Position, then scale and rotation about the pivot; a turn about the vertical axis narrows the width.
Affine LocalTransform(const UIObject& o) {
    const float px = o.pivotX() * o.width(), py = o.pivotY() * o.height();
    const float radians = o.rotation() * std::numbers::pi_v<float> / 180;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float sx = o.scaleX() * std::cos(o.rotationY() * std::numbers::pi_v<float> / 180), sy = o.scaleY();
    Affine m{cosine * sx, sine * sx, -sine * sy, cosine * sy, 0, 0};
    // Offsets the matrix so the pivot stays put: width 100, pivot 0.5 and scale 2 at x = 0 give tx
    // = -100 + 50 = -50, and the centre 50 maps to 50.
    const engine::Vector2 turned = m.Apply({-px, -py});
    m.tx = turned.x + px + o.x();
    m.ty = turned.y + py + o.y();
    return m;
}

void Collect(const UIObject& o, const Affine& parent, float parentAlpha, int clip, DrawList& out,
             bool isTop) {
    if (!o.isVisible()) return;
    // The top object's own placement is ignored, though its visibility and alpha still count.
    const Affine transform = isTop ? Affine{} : LocalTransform(o).Then(parent);
    const float alpha = parentAlpha * o.alpha();
    if (alpha <= 0) return;
    out.entries.push_back({&o, transform, alpha, clip});
    const auto* component = dynamic_cast<const UIComponent*>(&o);
    if (!component) return;
    int childClip = clip;
    if (component->clipsChildren()) {
        out.clips.push_back({transform, o.width(), o.height(), clip});
        // Only the children use the new clip; the component's own entry keeps the outer one.
        childClip = static_cast<int>(out.clips.size()) - 1;
    }
    for (const auto& child : component->children()) Collect(*child, transform, alpha, childClip, out, false);
}

}  // namespace

DrawList BuildDrawList(const UIObject& top) {
    DrawList list;
    BuildDrawList(top, list);
    return list;
}

void BuildDrawList(const UIObject& top, DrawList& out) {
    out.entries.clear();
    out.clips.clear();
    Collect(top, {}, 1, -1, out, true);
}

bool InsideClip(const DrawList& list, int index, engine::Vector2 point) {
    // Index -1 means no clip, so the loop ends there and the point counts as inside.
    for (; index >= 0; index = list.clips[index].parent) {
        const DrawClip& clip = list.clips[index];
        Affine inverse;
        if (!clip.transform.Invert(inverse)) return false;
        const engine::Vector2 p = inverse.Apply(point);
        if (p.x < 0 || p.y < 0 || p.x >= clip.width || p.y >= clip.height) return false;
    }
    return true;
}

}  // namespace ui
