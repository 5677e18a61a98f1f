/*
 * Turns the engine's running press count into a wait: co_await notes the count, and the wait ends
 * once it grows.
 */
#include "battle/wait_for_touch_screen.h"

#include "engine/application.h"

namespace VODAdiv {

bool WaitForTouchScreen::keepWaiting(uint64_t pressesAtStart) {
    return engine::Input::pressCount() <= pressesAtStart;
}

engine::WaitUntil WaitForTouchScreen::operator co_await() const {
    const uint64_t start = engine::Input::pressCount();
    return engine::WaitUntil([start] { return !keepWaiting(start); });
}

}  // namespace VODAdiv
