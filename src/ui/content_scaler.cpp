/*
 * Derives a scale factor from the screen and design sizes and resizes the UI root to match. The
 * static methods share one state object. SetContentScaleFactor stores the design values and
 * applies them at once; ApplyIfScreenChanged recomputes only when the screen differs from the size
 * last applied.
 */
#include "ui/content_scaler.h"

#include <algorithm>

#include "engine/application.h"
#include "ui/ui_root.h"

namespace ui {

namespace {

struct State {
    int designWidth = 0;
    int designHeight = 0;
    ContentScaler::ScreenMatchMode mode = ContentScaler::ScreenMatchMode::MatchWidthOrHeight;
    float factor = 1;
    // -1 means nothing applied yet, so the first ApplyIfScreenChanged takes effect.
    int appliedWidth = -1;
    int appliedHeight = -1;
};

State& S() {
    static State state;
    return state;
}

float Factor(const State& s, int screenWidth, int screenHeight) {
    // An unusable size gives 1, never 0, because Apply divides by the result.
    if (s.designWidth <= 0 || s.designHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    const float sx = static_cast<float>(screenWidth) / s.designWidth;
    const float sy = static_cast<float>(screenHeight) / s.designHeight;
    switch (s.mode) {
        case ContentScaler::ScreenMatchMode::MatchWidth:
            return sx;
        case ContentScaler::ScreenMatchMode::MatchHeight:
            return sy;
        case ContentScaler::ScreenMatchMode::MatchWidthOrHeight:
            // The smaller ratio keeps the whole design visible: a 1080 x 1280 screen with the
            // design 1080 x 1920 gives min(1, 2/3), hence a 1620 x 1920 root.
            return std::min(sx, sy);
    }
    return 1;
}

}  // namespace

void ContentScaler::SetContentScaleFactor(int designWidth, int designHeight, ScreenMatchMode mode) {
    S().designWidth = designWidth;
    S().designHeight = designHeight;
    S().mode = mode;
    Apply();
}

float ContentScaler::scaleFactor() {
    return S().factor;
}

int ContentScaler::designResolutionX() {
    return S().designWidth;
}

int ContentScaler::designResolutionY() {
    return S().designHeight;
}

void ContentScaler::Apply() {
    State& s = S();
    s.appliedWidth = engine::Screen::width();
    s.appliedHeight = engine::Screen::height();
    s.factor = Factor(s, s.appliedWidth, s.appliedHeight);
    UIRoot::Instance().SetSize(std::max(0, s.appliedWidth) / s.factor,
                               std::max(0, s.appliedHeight) / s.factor);
}

void ContentScaler::ApplyIfScreenChanged() {
    if (engine::Screen::width() != S().appliedWidth || engine::Screen::height() != S().appliedHeight) Apply();
}

}  // namespace ui
