/*
 * Rebuilds a curved line each frame and slides its texture along. Update passes the frame time to
 * Step, which computes the points, hands them to the line renderer and then advances the texture
 * offsets; a missing renderer or material ends the step early. Offsets and rest times persist
 * between frames, and Clear empties the points without touching them.
 */
#include "battle/beizer_line.h"

#include <algorithm>

#include "battle/bezier_curve.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/time.h"

namespace host {

engine::LineRenderer* BeizerLine::Line() {
    if (!_lineRender) _lineRender = node().GetComponent<engine::LineRenderer>();
    return _lineRender.Get();
}

void BeizerLine::Update() {
    if (engine::Time::timeScale() == 0) return;
    Step(static_cast<float>(engine::Time::deltaTime()));
}

void BeizerLine::Step(float frameTime) {
    // Written back to the public field, so a setting of 0 becomes 1 and 500 becomes 100. The lower
    // bound also keeps the sampling from dividing by zero.
    _detail = std::clamp(_detail, 1, kMaxDetail);
    // _hight is the control point's own height, not the arc's peak: with both ends at 0 and _hight
    // 10, the middle of the curve reaches 5.
    const engine::Vector3 control{(_StartPos.x + _EndPos.x) * 0.5f, _hight, (_StartPos.z + _EndPos.z) * 0.5f};
    SampleQuadraticBezier(_StartPos, control, _EndPos, _detail, _linePosList);
    engine::LineRenderer* line = Line();
    if (!line) return;
    line->SetPositions(_linePosList);
    if (!line->material) return;
    if (offsetXSpeed != 0) Scroll(meshOffsetVec.x, curMaxOffsetXTime, offsetXSpeed, frameTime);
    if (offsetYSpeed != 0) Scroll(meshOffsetVec.y, curMaxOffsetYTime, offsetYSpeed, frameTime);
    line->material->SetTextureOffset(engine::Material::kMainTexture, {meshOffsetVec.x, meshOffsetVec.y});
}

void BeizerLine::Scroll(float& offset, float& restTime, float speed, float frameTime) const {
    // The offset keeps growing while the rest time is counted. With speed 4, frames of 0.25 s and
    // loopDelay 0, it reaches 1 and is left alone, then reaches 2 and is reset to 0 in that same
    // frame.
    offset += frameTime * speed;
    if (offset <= 1 && offset >= -1) return;
    restTime += frameTime;
    if (restTime > loopDelay) {
        restTime = 0;
        offset = 0;
    }
}

void BeizerLine::Clear() {
    _linePosList.clear();
    if (engine::LineRenderer* line = Line()) line->SetPositionCount(0);
}

}  // namespace host
