#pragma once
// Base of the components that draw: the sorting layer and the order inside it decide what is drawn on top
// (a higher layer, then a higher order, then nearer to the camera).
#include <string>
#include <string_view>

#include "engine/component.h"

namespace engine {

class Renderer : public Component {
  public:
    int sortingLayerID() const { return m_sortingLayerID; }
    // An unknown id or name leaves the layer as it is and returns false.
    bool SetSortingLayerID(int id);
    std::string sortingLayerName() const;
    bool SetSortingLayerName(std::string_view name);
    // The layer's position among the sorting layers (drawing order of layers).
    int sortingLayerValue() const { return m_sortingLayerID; }

    int sortingOrder = 0;

  private:
    int m_sortingLayerID = 0;
};

}  // namespace engine
