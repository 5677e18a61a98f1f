#pragma once
// The scene switcher's loading screen as the scenes' entry components see it: they set its bar and end
// it without depending on the start-up flow that owns it. The scene switcher ("LevelManager", registered
// under ManagerName::Level by the start-up command) implements it.
#include "engine/component.h"

namespace host {

class LoadingScreen : public engine::Component {
  public:
    // Sets the bar's target and the tempo that reaches it in `needTime` seconds.
    virtual void SetToProgress(float percent, float needTime, int step) = 0;
    // Asks the scripts to end the loading screen.
    virtual void UnDoLoading() = 0;
};

}  // namespace host
