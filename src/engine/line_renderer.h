#pragma once
// A polyline through its points, in world space or in the node's space, with a width and a colour that
// run from the start to the end and a material whose main texture is stretched once along the whole line
// or tiled once per world unit.
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/math.h"
#include "engine/renderer.h"

namespace engine {

class LineRenderer : public Renderer {
  public:
    enum class TextureMode { Stretch, Tile };

    bool useWorldSpace = true;
    float startWidth = 1;
    float endWidth = 1;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    std::shared_ptr<Material> material;
    TextureMode textureMode = TextureMode::Stretch;

    int positionCount() const { return static_cast<int>(m_positions.size()); }
    // New points start at the origin; a negative count is 0.
    void SetPositionCount(int count);
    // Out-of-range indexes are ignored (and read as the origin).
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    // Sets the count and every point.
    void SetPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector3>& positions() const { return m_positions; }

    // The points in world space (local ones through the node's transform).
    std::vector<Vector3> WorldPositions() const;
    // Width and colour at `t` from 0 (start) to 1 (end).
    float WidthAt(float t) const;
    Color ColorAt(float t) const;
    // The texture's u at each world point before the material's offset and scale: 0 to 1 by length
    // (Stretch), or the distance in world units from the start (Tile).
    std::vector<float> TextureCoordinates() const;

  private:
    std::vector<Vector3> m_positions;
};

}  // namespace engine
