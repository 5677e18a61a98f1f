/*
 * Drives the toolkit from engine callbacks, sizing first so that timer and tween callbacks meet
 * the current screen size. Tweens started by timers wait until the next frame.
 */
#include "ui/ui_stage.h"

#include "engine/time.h"
#include "ui/content_scaler.h"
#include "ui/timers.h"
#include "ui/tweens.h"

namespace ui {

void UIStage::Awake() {
    ContentScaler::ApplyIfScreenChanged();
}

void UIStage::Update() {
    ContentScaler::ApplyIfScreenChanged();
    const int64_t frame = engine::Time::frameCount();
    Timers::Instance().Advance(engine::Time::unscaledDeltaTime(), frame);
    Tweens::Instance().Advance(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime(), frame);
}

}  // namespace ui
