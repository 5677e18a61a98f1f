#pragma once
// Gives every sprite and line renderer under a node its own copy of its material, so changing it (a
// colour, a scrolling texture offset) shows on that object alone and not on every object sharing it.
#include "engine/node.h"

namespace engine {

void GiveOwnMaterials(Node& root);

}  // namespace engine
