#include "startup/health_tips_view.h"

namespace host {

void HealthTipsView::StartHealth(std::function<void()> act, bool isSplash) {
    callback = std::move(act);
    if (isSplash) {
        StartSplash();
        return;
    }
    m_shown = "HealthTips";
    m_text = kHealthNotice;
}

void HealthTipsView::StartSplash() {
    m_shown = "Splash";
    StartRoutine(SplashThenNotice());
}

engine::Routine HealthTipsView::SplashThenNotice() {
    co_await engine::WaitForSeconds(kSplashSeconds);
    StartHealthTips();
}

void HealthTipsView::StartHealthTips() {
    m_shown = "HealthTips";
    m_text = kHealthNotice;
}

void HealthTipsView::OnDestroy() { m_shown.clear(); }

}  // namespace host
