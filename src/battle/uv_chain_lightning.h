#pragma once
// UVChainLightning: a lightning arc between two points, rebuilt every frame into the line renderer of its
// node as a quadratic Bezier curve of 100 segments whose control point lies midway in x and z and at the
// sum of both ends' heights plus 10 in y. The ends follow `start` and `target` when set (their world
// position, lifted along world up and offset), else the fixed `mStartPos` and `mEndPos`. At a time scale
// of 0 the line keeps its last shape. Enabling or disabling clears the line and both anchors.
#include <vector>

#include "engine/component.h"
#include "engine/line_renderer.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/object.h"

namespace host {

class UVChainLightning : public engine::Component {
  public:
    static constexpr int kSegments = 100;
    static constexpr float kLift = 10;

    engine::Handle<engine::Node> target;
    engine::Handle<engine::Node> start;
    engine::Vector3 mStartPos;
    engine::Vector3 mEndPos;
    float yOffset_Start = 0;
    float yOffset_End = 0;
    engine::Vector3 mOffsetStartPos;
    engine::Vector3 mOffsetEndPos;
    engine::Handle<engine::LineRenderer> _lineRender;  // the node's own when not set
    std::vector<engine::Vector3> _linePosList;
    engine::Vector3 midPos;

    // The control point for two ends.
    static engine::Vector3 ControlPoint(const engine::Vector3& startPoint, const engine::Vector3& endPoint);

    void OnEnable() override { Clear(); }
    void OnDisable() override { Clear(); }
    void OnDestroy() override { _linePosList.clear(); }
    void Update() override;
    // One rebuild of the line (what Update does while time runs).
    void Rebuild();

    engine::Vector3 StartPoint() const;
    engine::Vector3 EndPoint() const;

  private:
    // The line renderer of the node unless one was set.
    engine::LineRenderer* Line();
    void Clear();
};

}  // namespace host
