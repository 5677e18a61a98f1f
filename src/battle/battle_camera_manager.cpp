/*
 * Fits camera fields of view to the screen shape and runs the rig's shake. Fitting walks the node
 * tree and replaces each live camera's field of view with the computed one. A shake is a routine
 * that advances once per frame; the shaking flag, set before it starts and cleared when it ends,
 * keeps a second one from starting.
 */
#include "battle/battle_camera_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/time.h"
#include "ui/content_scaler.h"

namespace host {
namespace {

void FitCameras(engine::Node& node, int designX, int designY, bool isRoot) {
    // The starting node is handled even while inactive; below it, an inactive node ends the walk
    // for its whole subtree.
    if (!isRoot && !node.activeInHierarchy()) return;
    for (const auto& component : node.components())
        if (auto* cam = dynamic_cast<engine::Camera*>(component.get()); cam && !cam->IsDestroyed())
            cam->fieldOfView =
                BattleCameraManager::FitFieldOfView(designX, designY, cam->fieldOfView, cam->aspect());
    for (const auto& child : node.children()) FitCameras(*child, designX, designY, false);
}

}  // namespace

float BattleCameraManager::FitFieldOfView(int designX, int designY, float fieldOfView, float aspect) {
    if (designX <= 0 || designY <= 0) return fieldOfView;
    // Written as a negation so that a NaN aspect takes this branch too.
    if (!(aspect > 0)) return kMaxFieldOfView;  // no width: the limit of a fixed horizontal extent
    // For a 1920 x 1080 design and a field of view of 60, an aspect of 16:9 gives 60 and 4:3 gives
    // 80.
    const float fitted = static_cast<float>(designX) / static_cast<float>(designY) * fieldOfView / aspect;
    if (std::isnan(fitted)) return fieldOfView;
    return std::clamp(fitted, kMinFieldOfView, kMaxFieldOfView);
}

void BattleCameraManager::SetCamaraFov() {
    const int designX = ui::ContentScaler::designResolutionX();
    const int designY = ui::ContentScaler::designResolutionY();
    if (designX <= 0 || designY <= 0) return;
    FitCameras(node(), designX, designY, true);
}

void BattleCameraManager::CameraShake(float shakeTime, float shakeSpeed, float shakeAmount) {
    if (m_shaking) return;
    // Set before the start, because Shake may clear it before StartRoutine returns; setting it
    // afterwards would block later shakes.
    m_shaking = true;
    // The first step runs inside StartRoutine; a shake of no time has already ended when it returns.
    const engine::RoutineId id = StartRoutine(Shake(shakeTime, shakeSpeed, shakeAmount));
    if (m_shaking) m_shakeCor = id;
}

engine::Routine BattleCameraManager::Shake(float shakeTime, float shakeSpeed, float shakeAmount) {
    engine::Node& rig = node();
    const engine::Vector3 rest = rig.position();
    double elapsed = 0;
    while (elapsed < shakeTime) {
        // Each frame aims at a new point around the rest position, so the offsets do not add up.
        const engine::Vector3 target = rest + RandomInsideUnitSphere() * shakeAmount;
        const float factor =
            std::clamp(static_cast<float>(engine::Time::deltaTime()) * shakeSpeed, 0.0f, 1.0f);
        rig.localPosition = rig.localPosition + (target - rig.localPosition) * factor;
        co_await engine::NextFrame();
        elapsed +=
            engine::Time::timeScale() == 0 ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    }
    rig.SetPosition(rest);
    m_shakeCor = 0;
    m_shaking = false;
}

engine::Vector3 BattleCameraManager::RandomInsideUnitSphere() {
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    // Draws from the cube and rejects points outside the sphere, which keeps the distribution
    // even; about half the draws pass.
    while (true) {
        const engine::Vector3 p{coordinate(m_random), coordinate(m_random), coordinate(m_random)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

}  // namespace host
