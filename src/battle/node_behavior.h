#pragma once
// NodeBehavior: a map editor's handle on one scene object; PainterPosition is that object's world
// position (zero, and writes ignored, while `snaper` is empty or destroyed).
#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"

namespace Kvo::Editor {

class NodeBehavior : public engine::Component {
  public:
    engine::Handle<engine::Node> snaper;

    engine::Vector3 PainterPosition() const { return snaper ? snaper->position() : engine::Vector3{}; }
    void SetPainterPosition(const engine::Vector3& position) {
        if (snaper) snaper->SetPosition(position);
    }
};

}  // namespace Kvo::Editor
