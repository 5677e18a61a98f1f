/*
 * Builds a camera's draw list in two steps: a walk over the node tree gathers visible renderers
 * with their distance, then a sort puts them in painting order. The distance is worked out once
 * per renderer, so comparisons need no matrix work.
 */
#include "engine/draw_list.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/renderer.h"

namespace engine {
namespace {

struct Entry {
    Renderer* renderer;
    float distance;
};

void Collect(const Node& node, const Camera& camera, std::vector<Entry>& out) {
    if (node.IsDestroyed() || !node.activeInHierarchy()) return;
    // The mask hides only this node's own renderers; children are still visited, since each has
    // its own layer.
    if (camera.Draws(node.layer)) {
        for (const auto& c : node.components()) {
            auto* r = dynamic_cast<Renderer*>(c.get());
            if (!r || r->IsDestroyed() || !r->enabled()) continue;
            // Depth along the view direction of the node's origin, so a renderer's extent plays no
            // part.
            out.push_back({r, camera.WorldToScreenPoint(node.position()).z});
        }
    }
    for (const auto& child : node.children()) Collect(*child, camera, out);
}

std::vector<Renderer*> Sorted(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.renderer->sortingLayerValue() != b.renderer->sortingLayerValue())
            return a.renderer->sortingLayerValue() < b.renderer->sortingLayerValue();
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        // Within one layer and order, distance 12 comes before 5, so the nearer one is painted
        // over it.
        return a.distance > b.distance;
    });
    std::vector<Renderer*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.renderer);
    return out;
}

}  // namespace

std::vector<Renderer*> CollectDrawList(const Engine& engine, const Camera& camera) {
    std::vector<Entry> entries;
    for (const auto& root : engine.roots()) Collect(*root, camera, entries);
    return Sorted(entries);
}

std::vector<Renderer*> CollectDrawList(const Node& root, const Camera& camera) {
    std::vector<Entry> entries;
    Collect(root, camera, entries);
    return Sorted(entries);
}

}  // namespace engine
