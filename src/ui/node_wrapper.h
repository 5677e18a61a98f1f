#pragma once
// A 3D-object wrapper: a UI object that shows an engine node (a scene object) inside the UI tree,
// usually hosted by a graph. The wrapper only points at its target: it never destroys it, so whoever set
// the target destroys it or gives it back to its pool.
#include <string>

#include "engine/node.h"
#include "engine/object.h"
#include "ui/ui_object.h"

namespace ui {

class NodeWrapper : public UIObject {
  public:
    const char* typeName() const override { return "NodeWrapper"; }
    std::string Describe() const override;

    // The node shown; reads as null once the node is destroyed.
    engine::Node* target() const { return m_target.Get(); }
    // Shows `node` (null: nothing); `cloneMaterials` gives the renderers under the node their own copies
    // of their materials (engine::GiveOwnMaterials).
    void SetTarget(engine::Node* node, bool cloneMaterials);
    bool cloneMaterials() const { return m_cloneMaterials; }
    bool supportStencil() const { return m_supportStencil; }
    void SetSupportStencil(bool support) { m_supportStencil = support; }

  private:
    engine::Handle<engine::Node> m_target;
    bool m_cloneMaterials = false;
    bool m_supportStencil = false;
};

}  // namespace ui
