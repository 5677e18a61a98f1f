#pragma once
// Hit testing and click delivery through the toolkit's geometry. Points are in the root's coordinates
// (UI units). The object under a point is the topmost visible, touchable one whose rectangle (with its
// rotation and scale) holds the point inside every clip around it; a click goes to the nearest button
// at or above that object. Plain components and windows have no surface of their own: they are hit
// through their children (an image, a graph, a text...) only. Main thread only.
#include "engine/math.h"

namespace ui {

class Button;
class UIObject;

// The topmost touchable object under `point` below and including `top`, or null.
const UIObject* HitTest(const UIObject& top, engine::Vector2 point);
// The button a press at `point` on the root would press, or null.
Button* ButtonAt(engine::Vector2 point);

// A pointer's press and release: the button under the press is clicked when the release lands on it too
// (a press that slides off the button clicks nothing). Every press is counted by engine::Input.
class PointerInput {
  public:
    void Press(engine::Vector2 point);
    // The button clicked, or null.
    Button* Release(engine::Vector2 point);

  private:
    const Button* m_pressed = nullptr;
};

}  // namespace ui
