#pragma once
// BattleCameraManager: the battle scene's camera rig.
//
// When created it fits the vertical field of view of every camera on its node and its active descendants
// so that the battle shows the horizontal extent of the UI's design resolution on every screen shape:
// fov' = (designX / designY) x fov / aspect, clamped into [kMinFieldOfView, kMaxFieldOfView] (a camera
// without width, aspect 0, gets the widest). CameraShake moves the rig toward random points around its
// rest position for a time, then puts it back; one shake at a time. Elapsed shake time is the game's
// frame time, or the real frame time while the game's time scale is 0, so a paused game still ends its
// shake. The lerp factor (frame time x speed) is clamped to [0, 1]. Main thread only.
#include <cstdint>
#include <random>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace host {

class BattleCameraManager : public engine::Component {
  public:
    static constexpr float kMinFieldOfView = 1;
    static constexpr float kMaxFieldOfView = 179;

    // Settings for the scripts; CameraShake takes its own arguments.
    float ShakeTime = 0.5f;
    float ShakeAmount = 1;
    float ShakeSpeed = 1;
    // References for the scripts, set on the scene object; the host does not use them.
    engine::Handle<engine::Camera> _HighestCamera;
    engine::Handle<engine::Camera> camera;

    // The fitted field of view for a design shape and a camera's aspect (see above).
    static float FitFieldOfView(int designX, int designY, float fieldOfView, float aspect);

    void Awake() override { SetCamaraFov(); }
    // Fits the cameras to the UI's design resolution; nothing without one.
    void SetCamaraFov();
    // Starts a shake of `shakeTime` seconds unless one is running.
    void CameraShake(float shakeTime, float shakeSpeed, float shakeAmount);
    void Reset() {}

    bool isShaking() const { return m_shaking; }
    // The running shake's routine; 0 when none runs.
    engine::RoutineId shakeCor() const { return m_shakeCor; }
    // Seeds the shake's random points (tests).
    void SeedShake(uint32_t seed) { m_random.seed(seed); }

  private:
    engine::Routine Shake(float shakeTime, float shakeSpeed, float shakeAmount);
    engine::Vector3 RandomInsideUnitSphere();

    engine::RoutineId m_shakeCor = 0;
    bool m_shaking = false;
    std::mt19937 m_random{std::random_device{}()};
};

}  // namespace host
