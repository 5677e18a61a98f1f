/*
 * Stores a renderer's sorting layer as an id and translates names through SortingLayer; the name
 * setter ends in the id setter, so both share one validity check.
 */
#include "engine/renderer.h"

#include "engine/sorting_layers.h"

namespace engine {

bool Renderer::SetSortingLayerID(int id) {
    if (!SortingLayer::IsValid(id)) return false;
    m_sortingLayerID = id;
    return true;
}

std::string Renderer::sortingLayerName() const {
    return SortingLayer::IDToName(m_sortingLayerID);
}

bool Renderer::SetSortingLayerName(std::string_view name) {
    return SetSortingLayerID(SortingLayer::NameToID(name));
}

}  // namespace engine
