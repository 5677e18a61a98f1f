/*
 * Gathers overlay lines by walking the node tree depth first from each of the engine's roots and
 * asking the components that also implement OverlaySource for their segments.
 */
#include "engine/overlay.h"

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace engine {
namespace {

// An inactive or destroyed node ends the walk for its whole subtree; a node's own segments come
// before its children's.
void Collect(const Node& node, std::vector<OverlaySegment>& out) {
    if (node.IsDestroyed() || !node.activeInHierarchy()) return;
    for (const auto& c : node.components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* source = dynamic_cast<OverlaySource*>(c.get())) {
            std::vector<OverlaySegment> segments = source->DrawOverlay();
            out.insert(out.end(), segments.begin(), segments.end());
        }
    }
    for (const auto& child : node.children()) Collect(*child, out);
}

}  // namespace

std::vector<OverlaySegment> CollectOverlays(const Engine& engine) {
    std::vector<OverlaySegment> segments;
    for (const auto& root : engine.roots()) Collect(*root, segments);
    return segments;
}

}  // namespace engine
