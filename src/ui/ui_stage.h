#pragma once
// The component that runs the UI toolkit each frame: it keeps the root's size in step with the screen and
// advances the timers (real time), the tweens and with them the transitions (game time). One UIStage on a
// node that lives as long as the UI (the game-manager object); a second one in the same frame does
// nothing more.
#include "engine/component.h"

namespace ui {

class UIStage : public engine::Component {
  public:
    void Awake() override;
    void Update() override;
};

}  // namespace ui
