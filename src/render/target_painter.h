#pragma once
// Scene objects shown inside the UI: a 3D-object wrapper and a 3D loader draw their target's subtree
// through a camera of their own into their rectangle of the UI, clipped to it, over what the UI drew
// before them and under what comes after.
//
// - A wrapper shows its object in its own rectangle, or, having no size (the usual case), in the rectangle
//   of the graph that hosts it. One world unit is one UI unit there.
// - A 3D loader shows its object in its rectangle, the target size it was given (width x height world
//   units) scaled to fit inside it.
// The camera is orthographic, looks along +z from in front of the object and is centred on the origin of
// the object's parent (the world's origin for an object at the root), so the object's own position moves
// it inside the rectangle (x to the right, y up); its output size is the rectangle's size in pixels.
// The cameras are nodes of the object's engine, inactive so that the screen's drawing does not take
// them; one that no target used in a frame is destroyed. Main thread only.
#include <cairo.h>

#include <map>

#include "engine/object.h"
#include "render/scene_painter.h"
#include "ui/draw_list.h"

namespace engine {
class Node;
}

namespace render {

class TargetPainter {
  public:
    TargetPainter() = default;
    ~TargetPainter();
    TargetPainter(const TargetPainter&) = delete;
    TargetPainter& operator=(const TargetPainter&) = delete;

    // Starts a frame of the UI.
    void BeginFrame();
    // Draws the target of entry `index` of `list` when its object is a wrapper or 3D loader showing an
    // active node; `cr` is in the top's UI units times `scale` pixels. False when it drew nothing.
    bool Draw(cairo_t* cr, const ui::DrawList& list, size_t index, float scale);
    // Ends the frame: the cameras that drew nothing in it go.
    void EndFrame();
    const ScenePainter::Stats& stats() const { return m_scene.stats(); }

  private:
    struct Target {
        engine::Handle<engine::Node> camera;
        bool used = false;
    };
    engine::Camera* CameraFor(const void* object, engine::Node& target);

    ScenePainter m_scene;
    std::map<const void*, Target> m_targets;
};

}  // namespace render
