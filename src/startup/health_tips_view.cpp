/*
 * Shows the start-up notice in one window slot, healthTipsWnd, optionally after a timed splash.
 * EnsureWindow fills the slot only when it is empty, so going from splash to notice has to pass
 * through CloseWindow.
 */
#include "startup/health_tips_view.h"

#include "resources/ui_package_manager.h"
#include "startup/start_up_wnd_manager.h"
#include "ui/loader.h"

namespace host {

void HealthTipsView::OnInit() {
    AddPackages();
}

void HealthTipsView::AddPackages() {
    ExUIPackage::AddPackage(kHealthTipsPath);
    ExUIPackage::AddPackage(kResHealthTipsPath);
}

void HealthTipsView::StartHealth(std::function<void()> act, bool isSplash) {
    callback = std::move(act);
    if (isSplash) {
        StartSplash();
        return;
    }
    AddPackages();
    EnsureWindow(kNoticeComponent);
    ShowNotice();
}

void HealthTipsView::StartSplash() {
    AddPackages();
    // Remembered before EnsureWindow fills the slot, so the logo address is set only on a newly
    // made window.
    const bool created = !healthTipsWnd;
    EnsureWindow(kSplashComponent);
    if (healthTipsWnd) {
        auto* logo = healthTipsWnd->contentPane()->GetChild<ui::Loader>("loader");
        if (created && logo) logo->SetUrl(kLogoPicture);
        viewAni = healthTipsWnd->contentPane()->GetTransition("ani_health_tips");  // kept, not played
        healthTipsWnd->Show();
    }
    // Started even when no window could be made, so the notice step still follows.
    StartRoutine(SplashThenNotice());
}

engine::Routine HealthTipsView::SplashThenNotice() {
    co_await engine::WaitForSeconds(kSplashSeconds);
    StartHealthTips();
}

void HealthTipsView::StartHealthTips() {
    CloseWindow();
    EnsureWindow(kNoticeComponent);
    ShowNotice();
}

void HealthTipsView::EnsureWindow(const std::string& component) {
    // An existing window stays, even if it shows another component.
    if (healthTipsWnd) return;
    m_shown = component;
    healthTipsWnd = CreateStartUpWindow(kHealthTipsPackage, component);
}

void HealthTipsView::ShowNotice() {
    if (!healthTipsWnd) return;
    const ui::UIComponent& pane = *healthTipsWnd->contentPane();
    txtHealthTips = pane.GetChild<ui::TextField>("txtHealthTips");
    viewAni = pane.GetTransition("ani_health_tips");
    if (txtHealthTips) txtHealthTips->SetText(kHealthNotice);
    healthTipsWnd->Show();
    if (!viewAni) return;
    engine::Handle<HealthTipsView> self(this);
    // The animation may outlast this component, so the handle is tested before callback is read.
    viewAni->Play([self] {
        if (self && self->callback) self->callback();
    });
}

void HealthTipsView::CloseWindow() {
    // Both point into the window's content and must not survive its disposal.
    txtHealthTips = nullptr;
    viewAni = nullptr;
    if (!healthTipsWnd) return;
    healthTipsWnd->Dispose();
    healthTipsWnd.reset();
}

void HealthTipsView::OnDestroy() {
    // The window goes first because it was built from the packages removed below.
    CloseWindow();
    m_shown.clear();
    ExUIPackage::RemovePackage(kHealthTipsPackage);
    ExUIPackage::RemovePackage(kResHealthTipsPackage);
}

}  // namespace host
