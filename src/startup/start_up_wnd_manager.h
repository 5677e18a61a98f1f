#pragma once
// The four windows of the update flow, built from the "游戏更新" UI package: the update loading window
// (progress bar, progress text and an embedded tip page), the tip window, the error window and the
// update notice window. Each is created on first use and then reused; button handlers are replaced each
// time a window is configured. Texts come from the start-up text table (TipCenter). A plain object owned
// by the download view; main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/progress_bar.h"
#include "ui/text_field.h"
#include "ui/window.h"

namespace host {

// A window whose content is the component `componentName` of the package `packageName`, pivot at its
// centre, centred and full screen; null when the component cannot be made (the toolkit logs why).
std::shared_ptr<ui::Window> CreateStartUpWindow(std::string_view packageName, std::string_view componentName);

class StartUpWndManager {
  public:
    using Action = std::function<void()>;

    static inline const std::string kUpdatePath = "Assets/ResSource/FGUI/Update/Update";
    static inline const std::string kResUpdatePath = "Assets/ResSource/FGUI/Res_Update/Res_Update";
    static inline const std::string kUpdatePackage = "游戏更新";
    static inline const std::string kResUpdatePackage = "资源_游戏更新";
    static inline const std::string kUpdateLoadingComponent = "资源更新界面";
    static inline const std::string kTipComponent = "更新提示界面";
    static inline const std::string kErrorComponent = "错误信息界面";
    static inline const std::string kUpdateNoticeComponent = "更新确认界面";
    static inline const std::string kLoadingPicture = "LocalRes/Loading.png";

    StartUpWndManager() = default;
    // Closes what OnDestroy closes, so no button keeps a handler that reaches this object.
    ~StartUpWndManager();
    StartUpWndManager(const StartUpWndManager&) = delete;
    StartUpWndManager& operator=(const StartUpWndManager&) = delete;

    // Adds the "Res_Update" and "Update" packages.
    void OnInit();

    void StartUpdateLoading();
    // The progress text is `sShowText` (the "doing_update" text when none) followed by `downdLoadInfo`.
    void UpdateLoadingProgress(int nStep, const std::optional<std::string>& sShowText,
                               const std::optional<std::string>& downdLoadInfo);
    void SetUpdateLoadingTip(const std::string& tipStr, const std::string& btnStr, Action sureCall,
                             int btnType, const std::string& btnCancel, Action cancelCall);
    void OnHideLoadingTip();

    void ShowTipWnd(const std::string& tipStr, const std::string& btnStr, Action sureCall,
                    const std::string& errorStr, int btnType, const std::string& btnCancel,
                    Action cancelCall);
    void OnHideTip();

    void ShowErrorWnd(const std::string& errorTxt);
    void OnHideErrorWnd();

    void ShowUpdateTipView(const std::string& noticeStr, Action sureCall);
    void HideUpdateTipView();

    void HideWnd();
    // Closes and forgets every window; removes the packages "游戏更新" and "资源_游戏更新".
    void OnDestroy();

    std::shared_ptr<ui::Window> updateWnd;
    std::shared_ptr<ui::Window> tipWnd;
    std::shared_ptr<ui::Window> errorWnd;
    std::shared_ptr<ui::Window> updateTipWnd;
    ui::ProgressBar* ProgressValue = nullptr;  // "pb" of the update loading window
    ui::TextField* txtTipsValue = nullptr;     // "title_Value" of the update loading window
};

}  // namespace host
