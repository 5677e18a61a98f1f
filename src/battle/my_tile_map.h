#pragma once
// MyTileMap: a map grid for the map editing scenes. The grid's overlay is given as data: GridLines()
// lists the world-space segments to draw (an upper lattice in yellow at `flootHeight`, then the same
// lattice in blue at height 0) while `isDrawGrid` is set; the drawing layer draws them as an overlay
// (engine::OverlaySource) through every camera.
// Each overlay pass also tells the change listener when a grid setting differs from the last pass.
// Main thread.
#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/overlay.h"

namespace Kvo::Editor {

using GridSegment = engine::OverlaySegment;

class MyTileMap : public engine::Component, public engine::OverlaySource {
  public:
    static constexpr engine::Color kUpperColor{1, 1, 0, 1};
    static constexpr engine::Color kGroundColor{0, 0, 1, 1};

    int xWidth = 0;
    int zHeight = 0;
    int gridScale = 0;
    float flootHeight = 0;
    float scVaule = 0.5f;
    bool isDrawGrid = false;
    bool isDrawTips = false;

    float xStart() const { return scVaule * static_cast<float>(gridScale); }
    float zStart() const { return scVaule * static_cast<float>(gridScale); }
    float moveDis() const { return scVaule * static_cast<float>(gridScale); }
    int xMax() const { return 2 * xWidth; }
    int zMax() const { return 2 * zHeight; }

    // The action called when the grid changes (replaces the previous one; null: none).
    void SetMapChangeListen(std::function<void()> listen) { m_listen = std::move(listen); }

    // The segments of the overlay, empty unless `isDrawGrid`.
    std::vector<GridSegment> GridLines() const;
    // One overlay pass: the segments to draw (as GridLines), then the change check: when xWidth,
    // zHeight, gridScale or flootHeight differ from the values of the last pass (all 0 at first), they
    // are remembered and the change action runs.
    std::vector<GridSegment> DrawOverlay() override;

  private:
    void AddLattice(std::vector<GridSegment>& lines, float height, engine::Color color) const;

    std::function<void()> m_listen;
    int m_seenXWidth = 0;
    int m_seenZHeight = 0;
    int m_seenGridScale = 0;
    float m_seenFlootHeight = 0;
};

}  // namespace Kvo::Editor
