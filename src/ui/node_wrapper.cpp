/*
 * Points a wrapper at an engine node or clears it; a null node forces the clone flag to false, so
 * no materials are touched.
 */
#include "ui/node_wrapper.h"

#include "engine/own_materials.h"
#include "ui/tree_dump.h"

namespace ui {

void NodeWrapper::SetTarget(engine::Node* node, bool cloneMaterials) {
    m_target = node;
    m_cloneMaterials = node && cloneMaterials;
    if (m_cloneMaterials) engine::GiveOwnMaterials(*node);
}

std::string NodeWrapper::Describe() const {
    engine::Node* node = target();
    return node ? "target=" + Quoted(node->name()) : "no target";
}

}  // namespace ui
