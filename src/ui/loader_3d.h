#pragma once
// A 3D loader: a UI object that shows an engine node rendered at a given size. Like the wrapper it only
// points at its target and never destroys it.
#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/object.h"
#include "ui/ui_object.h"

namespace ui {

class Loader3D : public UIObject {
  public:
    const char* typeName() const override { return "Loader3D"; }
    std::string Describe() const override;

    engine::Node* target() const { return m_target.Get(); }
    // Shows `node` (null: nothing), rendered at `width` x `height`.
    void SetTarget(engine::Node* node, bool cloneMaterials, float width, float height);
    bool cloneMaterials() const { return m_cloneMaterials; }
    const engine::Vector2& targetSize() const { return m_targetSize; }

  private:
    engine::Handle<engine::Node> m_target;
    bool m_cloneMaterials = false;
    engine::Vector2 m_targetSize;
};

}  // namespace ui
