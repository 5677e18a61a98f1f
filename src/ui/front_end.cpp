/*
 * Holds the installed screenshot function and the player flag in one process-wide state and
 * forwards calls to it.
 */
#include "ui/front_end.h"

namespace ui {

namespace {
struct State {
    FrontEnd::ScreenshotTaker taker;
    bool playerPresent = false;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void FrontEnd::SetScreenshotTaker(ScreenshotTaker taker) {
    S().taker = std::move(taker);
}

bool FrontEnd::TakeScreenshot(const std::string& path, std::string& error) {
    // Calling an empty std::function would throw std::bad_function_call, so that case becomes an
    // ordinary error.
    if (!S().taker) {
        error = "no drawing layer in this program";
        return false;
    }
    return S().taker(path, error);
}

bool FrontEnd::playerPresent() {
    return S().playerPresent;
}
void FrontEnd::SetPlayerPresent(bool present) {
    S().playerPresent = present;
}

}  // namespace ui
