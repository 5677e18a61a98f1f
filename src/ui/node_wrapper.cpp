#include "ui/node_wrapper.h"

#include "ui/tree_dump.h"

namespace ui {

void NodeWrapper::SetTarget(engine::Node* node, bool cloneMaterials) {
    m_target = node;
    m_cloneMaterials = node && cloneMaterials;
}

std::string NodeWrapper::Describe() const {
    engine::Node* node = target();
    return node ? "target=" + Quoted(node->name()) : "no target";
}

}  // namespace ui
