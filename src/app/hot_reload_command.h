#pragma once
// The developer command behind `gamehost run --hot-reload`: once a second of real time the Lua sources
// of the package's project folder are checked and the changed ones re-run (LuaReloadHelper); SIGUSR1
// restarts the whole Lua state, SIGUSR2 opens the scripts' tool frame. The signals are only noted by
// the handler; the work runs in this component's frame step, on the main thread.
#include "engine/component.h"

namespace app {

class HotReloadCommand : public engine::Component {
  public:
    static constexpr double kCheckInterval = 1.0;

    // Switches the Lua host's debug branches on and installs the signal handlers; call before the
    // first scene loads, so the Lua state is built with the project folders as search paths.
    static void Enable();

    void Update() override;

  private:
    double m_nextCheck = 0;
};

}  // namespace app
