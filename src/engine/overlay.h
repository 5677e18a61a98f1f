#pragma once
// Lines that a component draws over the scene (an editor's grid), apart from the renderers: the drawing
// layer collects them once per drawn frame and strokes them one pixel wide through every camera, after
// the camera's renderers. Main thread.
#include <vector>

#include "engine/math.h"

namespace engine {

class Engine;

struct OverlaySegment {
    Vector3 from;
    Vector3 to;
    Color color;
};

// Implemented by components beside engine::Component.
class OverlaySource {
  public:
    virtual ~OverlaySource() = default;
    // The world-space segments to draw in this frame; called once per drawn frame.
    virtual std::vector<OverlaySegment> DrawOverlay() = 0;
};

// The segments of every enabled overlay source on an active node, in scene order.
std::vector<OverlaySegment> CollectOverlays(const Engine& engine);

}  // namespace engine
