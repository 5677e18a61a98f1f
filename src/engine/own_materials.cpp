/*
 * Walks a node tree depth first and swaps each sprite or line renderer's material for a clone;
 * renderers without a material stay as they are, and a second call clones again.
 */
#include "engine/own_materials.h"

#include "engine/line_renderer.h"
#include "engine/sprite_renderer.h"

namespace engine {

void GiveOwnMaterials(Node& root) {
    for (const auto& c : root.components()) {
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(c.get()); sprite && sprite->material)
            sprite->material = sprite->material->Clone();
        else if (auto* line = dynamic_cast<LineRenderer*>(c.get()); line && line->material)
            line->material = line->material->Clone();
    }
    for (const auto& child : root.children()) GiveOwnMaterials(*child);
}

}  // namespace engine
