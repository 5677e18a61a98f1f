/*
 * Points at a scene node through a handle and keeps the size to render it at.
 */
#include "ui/loader_3d.h"

#include "engine/own_materials.h"
#include "ui/tree_dump.h"

namespace ui {

void Loader3D::SetTarget(engine::Node* node, bool cloneMaterials, float width, float height) {
    m_target = node;
    // Without a node the flag is off and the size is reset, so no old settings linger.
    m_cloneMaterials = node && cloneMaterials;
    if (m_cloneMaterials) engine::GiveOwnMaterials(*node);
    m_targetSize = node ? engine::Vector2{width, height} : engine::Vector2{};
}

std::string Loader3D::Describe() const {
    engine::Node* node = target();
    return node ? "target=" + Quoted(node->name()) : "no target";
}

}  // namespace ui
