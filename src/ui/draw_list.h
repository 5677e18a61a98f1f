#pragma once
// The read-only view of a UI tree that drawing and hit testing work from: every visible object in
// drawing order (back to front: a parent before its children, children by sorting order), each with the
// transform from its own coordinates to the top's, its accumulated alpha and the clip it is cut by.
// The toolkit itself draws nothing; a drawing layer reads the objects' state through these entries.
#include <vector>

#include "engine/math.h"

namespace ui {

class UIObject;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Affine Then(const Affine& outer) const;  // this, then `outer`
    engine::Vector2 Apply(engine::Vector2 p) const;
    // False when the transform is singular (a scale of 0).
    bool Invert(Affine& out) const;
};

// A rectangle (0, 0, width, height) in the coordinates that `transform` maps to the top's; `parent` is
// the index of the clip enclosing this one, or -1.
struct DrawClip {
    Affine transform;
    float width = 0, height = 0;
    int parent = -1;
};

struct DrawEntry {
    const UIObject* object = nullptr;
    Affine transform;  // the object's coordinates to the top's
    float alpha = 1;   // the object's alpha times its parents'
    int clip = -1;     // index into DrawList::clips, or -1
};

struct DrawList {
    std::vector<DrawEntry> entries;
    std::vector<DrawClip> clips;
};

// The visible objects below and including `top` (its own position counts: pass the root).
DrawList BuildDrawList(const UIObject& top);
void BuildDrawList(const UIObject& top, DrawList& out);  // reuses `out`'s memory

// Whether the point (in the top's coordinates) lies inside the clip `index` and all that enclose it.
bool InsideClip(const DrawList& list, int index, engine::Vector2 point);

}  // namespace ui
