#pragma once
// A wait for routines that resumes on the player's next touch or click: the first press counted by
// engine::Input after the routine starts waiting. One object may serve any number of routines at once,
// each waiting for a press after its own co_await. With no window (headless) no press comes, so the
// routine waits until its owner or the engine goes; it never holds up a quit. Main thread only.
//
//   co_await TZRBattleConst::WaitForTouchScreen;
#include <cstdint>

#include "engine/routine.h"

namespace VODAdiv {

class WaitForTouchScreen {
  public:
    // True while no press came after `pressesAtStart` presses.
    static bool keepWaiting(uint64_t pressesAtStart);

    engine::WaitUntil operator co_await() const;
};

}  // namespace VODAdiv
