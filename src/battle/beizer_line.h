#pragma once
// BeizerLine: an arc between two world points over a fixed height, rebuilt every frame into the line
// renderer of its node as a quadratic Bezier curve of `_detail` segments (clamped to 1..100), whose
// control point lies midway in x and z at height `_hight`. It also scrolls the material's main texture:
// each axis with a speed moves by frame time x speed, and once past +-1 it rests `loopDelay` seconds
// before it restarts from 0. At a time scale of 0 the line and the scroll stand still. Enabling or
// disabling clears the line.
#include <vector>

#include "engine/component.h"
#include "engine/line_renderer.h"
#include "engine/math.h"
#include "engine/object.h"

namespace host {

class BeizerLine : public engine::Component {
  public:
    static constexpr int kMaxDetail = 100;

    int _detail = 50;
    engine::Vector3 _StartPos;
    engine::Vector3 _EndPos;
    float _hight = 10;
    float offsetXSpeed = 0;
    float offsetYSpeed = 0;
    float loopDelay = 0;
    engine::Vector3 meshOffsetVec;  // x: u, y: v
    float curMaxOffsetXTime = 0;
    float curMaxOffsetYTime = 0;
    engine::Handle<engine::LineRenderer> _lineRender;  // the node's own when not set
    std::vector<engine::Vector3> _linePosList;

    void OnEnable() override { Clear(); }
    void OnDisable() override { Clear(); }
    void OnDestroy() override { _linePosList.clear(); }
    void Update() override;
    // One frame's work for `frameTime` seconds (what Update does while time runs).
    void Step(float frameTime);

  private:
    engine::LineRenderer* Line();
    void Clear();
    // Moves one texture axis; resets it and its rest time once it rested beyond +-1 for loopDelay.
    void Scroll(float& offset, float& restTime, float speed, float frameTime) const;
};

}  // namespace host
