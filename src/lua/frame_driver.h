#pragma once
// FrameDriver: the component that raises the scripts' frame events.
//
// Each frame, in the engine's Update: FixedUpdateBeat once per elapsed fixed step (fixedDeltaTime game
// seconds, at most kMaxFixedSteps per frame), then UpdateBeat(deltaTime, unscaledDeltaTime); in
// LateUpdate: LateUpdateBeat(). The events are defined by the layer's start-up script, so Attach needs
// a started State. A state disposed later makes the calls stop (one log line per event).
#include "engine/component.h"
#include "lua/reference.h"

namespace lua {

class State;

class FrameDriver : public engine::Component {
  public:
    static constexpr int kMaxFixedSteps = 5;

    // Takes the frame functions of the state's start-up script; false (logged) when it has not run.
    bool Attach(State& state);
    void Detach();

    double fixedDeltaTime = 0.02;

    void Update() override;
    void LateUpdate() override;

  private:
    Function m_update;
    Function m_lateUpdate;
    Function m_fixedUpdate;
    double m_fixedTime = 0;  // game seconds not yet covered by fixed steps
};

}  // namespace lua
