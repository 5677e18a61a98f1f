#pragma once
// The "GameManager" manager: keeps the game-manager object alive across scene loads and forwards the
// application's pause, quit and low-memory events to the scripts' callbacks.
#include <functional>

#include "engine/component.h"

namespace host {

using VoidDelegate = std::function<void()>;
using VoidParamDelegate = std::function<void(bool param)>;

class GameManager : public engine::Component {
  public:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnLowMemory();
    void FirstLoginInit() {}

    VoidDelegate onApplicationQuitCallback;
    VoidParamDelegate onApplicationPauseCallback;

  private:
    int m_lowMemoryListener = 0;
};

}  // namespace host
