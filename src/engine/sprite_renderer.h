#pragma once
// Draws a sprite centred on its node, in the node's x-y plane: `pixelsPerUnit` pixels of the sprite make
// one unit of the node's space. Flips mirror the image about the node's axes.
#include <memory>

#include "engine/material.h"
#include "engine/math.h"
#include "engine/renderer.h"

namespace engine {

class Sprite;

class SpriteRenderer : public Renderer {
  public:
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    float pixelsPerUnit = 100;
    std::shared_ptr<Material> material;  // optional: tints further with its colour

    // The drawn rectangle in the node's space (x, y the lower-left corner); empty without a sprite.
    Rect localBounds() const;
};

}  // namespace engine
