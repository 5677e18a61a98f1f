#pragma once
// The splash and the health notice shown before the start-up command runs. With a splash the logo stays
// 1.5 s, then the notice replaces it; without, the notice shows at once. The window closes when the
// component is destroyed.
#include <functional>
#include <string>

#include "engine/component.h"

namespace host {

class HealthTipsView : public engine::Component {
public:
    static inline const std::string kHealthNotice =
        "健康游戏忠告\n抵制不良游戏，拒绝盗版游戏\n注意自我保护，谨防受骗上当\n适度游戏益脑，沉迷游戏伤身\n合理安排时间，享受健康生活";
    static constexpr double kSplashSeconds = 1.5;

    void StartHealth(std::function<void()> act, bool isSplash);
    void StartSplash();
    void StartHealthTips();
    void OnDestroy() override;

    // The component shown now: "Splash", "HealthTips", or "" once closed.
    const std::string& shownWindow() const { return m_shown; }
    const std::string& noticeText() const { return m_text; }

    std::function<void()> callback;  // runs when the notice animation ends

private:
    engine::Routine SplashThenNotice();
    std::string m_shown;
    std::string m_text;
};

}  // namespace host
