/*
 * Draws an arc into a line renderer by sampling a quadratic Bezier curve. Update calls Rebuild
 * while time runs; Rebuild resolves both ends afresh, derives the control point and hands the
 * sampled points over through _linePosList.
 */
#include "battle/uv_chain_lightning.h"

#include "battle/bezier_curve.h"
#include "engine/time.h"

namespace host {
namespace {

const engine::Vector3 kWorldUp{0, 1, 0};

}  // namespace

// Ends (0, 1, 0) and (4, 2, 0) give (2, 13, 0): x and z are averaged, while y is 1 + 2 + 10.
engine::Vector3 UVChainLightning::ControlPoint(const engine::Vector3& startPoint,
                                               const engine::Vector3& endPoint) {
    return {(startPoint.x + endPoint.x) * 0.5f, startPoint.y + endPoint.y + kLift,
            (startPoint.z + endPoint.z) * 0.5f};
}

engine::LineRenderer* UVChainLightning::Line() {
    // Looked up again whenever the handle is empty, so a renderer set beforehand is kept.
    if (!_lineRender) _lineRender = node().GetComponent<engine::LineRenderer>();
    return _lineRender.Get();
}

engine::Vector3 UVChainLightning::StartPoint() const {
    if (const engine::Node* anchor = start.Get())
        return anchor->position() + kWorldUp * yOffset_Start + mOffsetStartPos;
    return mStartPos;
}

engine::Vector3 UVChainLightning::EndPoint() const {
    if (const engine::Node* anchor = target.Get())
        return anchor->position() + kWorldUp * yOffset_End + mOffsetEndPos;
    return mEndPos;
}

void UVChainLightning::Update() {
    if (engine::Time::timeScale() == 0) return;
    Rebuild();
}

void UVChainLightning::Rebuild() {
    const engine::Vector3 endPoint = EndPoint();
    const engine::Vector3 startPoint = StartPoint();
    SampleQuadraticBezier(startPoint, ControlPoint(startPoint, endPoint), endPoint, kSegments, _linePosList);
    if (engine::LineRenderer* line = Line()) line->SetPositions(_linePosList);
}

void UVChainLightning::Clear() {
    _linePosList.clear();
    midPos = {};
    // Dropping the stored points does not change what the renderer holds, so its count is zeroed
    // too.
    if (engine::LineRenderer* line = Line()) line->SetPositionCount(0);
    target.Reset();
    start.Reset();
}

}  // namespace host
