/*
 * Turns the grid settings into line segments and uses the drawing pass to notice edits to them.
 * DrawOverlay builds its segments first, then compares four settings with the copies from the last
 * pass, so a hidden grid still reports changes.
 */
#include "battle/my_tile_map.h"

namespace Kvo::Editor {

void MyTileMap::AddLattice(std::vector<GridSegment>& lines, float height, engine::Color color) const {
    const float scale = static_cast<float>(gridScale);
    const float xEnd = static_cast<float>(xWidth) * scale;
    const float zEnd = static_cast<float>(zHeight) * scale;
    // The bound is inclusive because n cells need n + 1 lines: zHeight 2 with gridScale 3 gives z
    // = 0, 3 and 6.
    for (int k = 0; k <= zHeight; ++k) {
        const float z = static_cast<float>(k) * scale;
        lines.push_back({{0, height, z}, {xEnd, height, z}, color});
    }
    for (int k = 0; k <= xWidth; ++k) {
        const float x = static_cast<float>(k) * scale;
        lines.push_back({{x, height, 0}, {x, height, zEnd}, color});
    }
}

std::vector<GridSegment> MyTileMap::GridLines() const {
    std::vector<GridSegment> lines;
    if (!isDrawGrid) return lines;
    AddLattice(lines, flootHeight, kUpperColor);
    AddLattice(lines, 0, kGroundColor);
    return lines;
}

std::vector<GridSegment> MyTileMap::DrawOverlay() {
    std::vector<GridSegment> lines = GridLines();
    const bool changed = xWidth != m_seenXWidth || zHeight != m_seenZHeight || gridScale != m_seenGridScale ||
                         flootHeight != m_seenFlootHeight;
    if (changed) {
        // Remembered before the listener runs, so a listener that triggers another pass does not
        // recurse on the same change.
        m_seenXWidth = xWidth;
        m_seenZHeight = zHeight;
        m_seenGridScale = gridScale;
        m_seenFlootHeight = flootHeight;
        if (m_listen) {
            const std::function<void()> listen = m_listen;  // the action may replace itself
            listen();
        }
    }
    return lines;
}

}  // namespace Kvo::Editor
