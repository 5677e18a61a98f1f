#pragma once
// The splash and the health notice shown before the start-up command runs, as windows of the
// "健康游戏公告" UI package. With a splash the logo ("Splash") stays 1.5 s, then the notice ("HealthTips")
// replaces it; without, the notice shows at once. `callback` runs when the notice animation ends. When
// the component is destroyed the window closes and the two notice packages are removed.
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "ui/text_field.h"
#include "ui/transition.h"
#include "ui/window.h"

namespace host {

class HealthTipsView : public engine::Component {
  public:
    static inline const std::string kHealthNotice =
        "健康游戏忠告\n抵制不良游戏，拒绝盗版游戏\n注意自我保护，谨防受骗上当\n适度游戏益脑，沉迷游戏伤身\n"
        "合理安排时间，享受健康生活";
    static constexpr double kSplashSeconds = 1.5;
    static inline const std::string kHealthTipsPath = "Assets/ResSource/FGUI/HealthTips/HealthTips";
    static inline const std::string kResHealthTipsPath =
        "Assets/ResSource/FGUI/Res_HealthTips/Res_HealthTips";
    static inline const std::string kHealthTipsPackage = "健康游戏公告";
    static inline const std::string kResHealthTipsPackage = "资源_健康游戏公告";
    static inline const std::string kNoticeComponent = "HealthTips";
    static inline const std::string kSplashComponent = "Splash";
    static inline const std::string kLogoPicture = "LocalRes/Logo.png";

    // Adds the "HealthTips" and "Res_HealthTips" packages.
    void OnInit();
    // Stores `act` as the callback; shows the splash first when `isSplash`, else the notice.
    void StartHealth(std::function<void()> act, bool isSplash);
    void StartSplash();
    // Closes the current window and shows the notice in a new one.
    void StartHealthTips();
    void OnDestroy() override;

    // The component of the current step: "Splash", "HealthTips", or "" once closed. Set even when the
    // window could not be made (its package did not load, which the toolkit logs).
    const std::string& shownWindow() const { return m_shown; }

    std::shared_ptr<ui::Window> healthTipsWnd;
    ui::TextField* txtHealthTips = nullptr;
    ui::Transition* viewAni = nullptr;
    std::function<void()> callback;  // runs when the notice animation ends

  private:
    void AddPackages();
    // Makes the window from `component` unless one exists.
    void EnsureWindow(const std::string& component);
    void ShowNotice();
    void CloseWindow();
    engine::Routine SplashThenNotice();

    std::string m_shown;
};

}  // namespace host
