/*
 * Sizes a sprite in node units: 200 x 100 pixels at 100 per unit give {-1, -0.5, 2, 1}.
 */
#include "engine/sprite_renderer.h"

#include "engine/bundle_objects.h"

namespace engine {

Rect SpriteRenderer::localBounds() const {
    if (!sprite || pixelsPerUnit <= 0) return {};
    const float w = sprite->rect().width / pixelsPerUnit, h = sprite->rect().height / pixelsPerUnit;
    return {-w / 2, -h / 2, w, h};
}

}  // namespace engine
