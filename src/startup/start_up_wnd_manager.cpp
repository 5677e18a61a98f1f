/*
 * Builds the update flow's windows on demand, fills in their texts and buttons, and shows or hides
 * them. OnInit adds the packages the windows are made from, so it has to run before a window is
 * first requested. Each showing method creates its window if the pointer is null, refreshes the
 * parts that vary and then shows it. Children and controllers are null-checked after lookup, so a
 * layout lacking one loses only that piece. OnDestroy releases the windows first and the packages
 * last.
 */
#include "startup/start_up_wnd_manager.h"

#include "engine/engine_log.h"
#include "resources/ui_package_manager.h"
#include "startup/tip_center.h"
#include "ui/button.h"
#include "ui/loader.h"
#include "ui/package.h"

namespace host {

namespace {

std::string Tip(const std::string& key) {
    return TipCenter::Instance().GetTipStr(key);
}

// `path` can reach a nested child, as "Com_Error.Txt_Content" does in ShowErrorWnd; a missing
// field is skipped silently.
void SetText(const ui::UIComponent& pane, std::string_view path, std::string text) {
    if (auto* field = pane.GetChildByPath<ui::TextField>(path)) field->SetText(std::move(text));
}

// Replaces the button's handler.
void SetHandler(const ui::UIComponent& pane, std::string_view name, ui::Button::ClickHandler handler) {
    if (auto* button = pane.GetChild<ui::Button>(name)) button->SetClickHandler(std::move(handler));
}

void SetButton(const ui::UIComponent& pane, std::string_view name, std::string title,
               ui::Button::ClickHandler handler) {
    if (auto* button = pane.GetChild<ui::Button>(name)) button->SetTitle(std::move(title));
    SetHandler(pane, name, std::move(handler));
}

void SelectPage(const ui::UIComponent& pane, std::string_view controller, int page) {
    if (auto* c = pane.GetController(controller)) c->SetSelectedIndex(page);
}

// The confirm buttons of a tip page or window, the cancel button when `btnType` > 0, and the layout.
void ConfigureButtons(const ui::UIComponent& pane, const std::string& btnStr,
                      const ui::Button::ClickHandler& sure, int btnType, const std::string& btnCancel,
                      StartUpWndManager::Action cancelCall) {
    // Both confirm buttons get the same title and a copy of the same handler, so they behave alike
    // whichever one is pressed.
    SetButton(pane, "Btn_Sure", btnStr, sure);
    SetButton(pane, "Btn_Sure1", btnStr, sure);
    // The cancel button gets the caller's action with no hiding step around it, so the page or
    // window stays open unless `cancelCall` closes it.
    if (btnType > 0) SetButton(pane, "Btn_Cancel", btnCancel, std::move(cancelCall));
    // `btnType` doubles as the page index; the controller refuses a value outside its pages and
    // keeps the current page.
    SelectPage(pane, "Ctrl_BtnType", btnType);
}

// Disposes explicitly because reset() alone would leave the window alive while another shared_ptr
// holds it.
void Close(std::shared_ptr<ui::Window>& window) {
    if (!window) return;
    window->Dispose();
    window.reset();
}

void Hide(const std::shared_ptr<ui::Window>& window) {
    if (window) window->Hide();
}

}  // namespace

std::shared_ptr<ui::Window> CreateStartUpWindow(std::string_view packageName,
                                                std::string_view componentName) {
    auto pane = ui::Package::CreateObject(packageName, componentName);
    // Callers must test for null before using contentPane(); their stored pointer then stays null,
    // so the next request tries again.
    if (!pane) return nullptr;
    auto window = std::make_shared<ui::Window>();
    window->SetName(std::string(componentName));
    window->SetContentPane(std::move(pane));
    window->SetPivot(0.5f, 0.5f);
    window->Center();
    window->MakeFullScreen();
    return window;
}

StartUpWndManager::~StartUpWndManager() {
    OnDestroy();
}

void StartUpWndManager::OnInit() {
    ExUIPackage::AddPackage(kResUpdatePath);
    ExUIPackage::AddPackage(kUpdatePath);
}

void StartUpWndManager::StartUpdateLoading() {
    engine::EngineLog::Log("===--Main StartUpdateLoading");
    if (!updateWnd) {
        updateWnd = CreateStartUpWindow(kUpdatePackage, kUpdateLoadingComponent);
        if (!updateWnd) return;
        if (auto* bg = updateWnd->contentPane()->GetChild<ui::Loader>("Image_Bg"))
            bg->SetUrl(kLoadingPicture);
    }
    const ui::UIComponent& pane = *updateWnd->contentPane();
    // These pointers are borrowed from the window's content and looked up again on each call;
    // OnDestroy clears them once the window is disposed.
    ProgressValue = pane.GetChild<ui::ProgressBar>("pb");
    txtTipsValue = pane.GetChild<ui::TextField>("title_Value");
    // The window may be left over from an earlier run, so the bar and the tip page return to their
    // starting state before it is shown.
    if (ProgressValue) ProgressValue->SetValue(0);
    SelectPage(pane, "Ctrl_Tip", 0);
    updateWnd->Show();
}

void StartUpWndManager::UpdateLoadingProgress(int nStep, const std::optional<std::string>& sShowText,
                                              const std::optional<std::string>& downdLoadInfo) {
    // An absent `sShowText` differs from an empty one: absent with the info " 3/10" gives the
    // table text followed by " 3/10", while empty gives just " 3/10".
    std::string text = sShowText ? *sShowText : Tip("doing_update");
    if (downdLoadInfo) text += *downdLoadInfo;
    if (txtTipsValue) txtTipsValue->SetText(std::move(text));
    if (ProgressValue) ProgressValue->SetValue(nStep);
}

void StartUpWndManager::SetUpdateLoadingTip(const std::string& tipStr, const std::string& btnStr,
                                            Action sureCall, int btnType, const std::string& btnCancel,
                                            Action cancelCall) {
    // The tip page is part of the loading window, so nothing happens until StartUpdateLoading has
    // created it.
    if (!updateWnd) return;
    const ui::UIComponent& pane = *updateWnd->contentPane();
    SelectPage(pane, "Ctrl_Tip", 1);
    SetText(pane, "Txt_Title", Tip("tips"));
    SetText(pane, "Txt_Tip", tipStr);
    // Hides the page before running the action; in the reverse order, an action that sets a new
    // tip would have it hidden straight away.
    auto sure = [this, sureCall = std::move(sureCall)] {
        OnHideLoadingTip();
        if (sureCall) sureCall();
    };
    ConfigureButtons(pane, btnStr, sure, btnType, btnCancel, std::move(cancelCall));
}

void StartUpWndManager::OnHideLoadingTip() {
    if (updateWnd) SelectPage(*updateWnd->contentPane(), "Ctrl_Tip", 0);
}

void StartUpWndManager::ShowTipWnd(const std::string& tipStr, const std::string& btnStr, Action sureCall,
                                   const std::string& errorStr, int btnType, const std::string& btnCancel,
                                   Action cancelCall) {
    engine::EngineLog::Log("===--ShowTipWnd " + tipStr);
    if (!tipWnd) {
        tipWnd = CreateStartUpWindow(kUpdatePackage, kTipComponent);
        if (!tipWnd) return;
        SetText(*tipWnd->contentPane(), "Txt_Title", Tip("tips"));
    }
    const ui::UIComponent& pane = *tipWnd->contentPane();
    SetText(pane, "Txt_Tip", tipStr);
    // Same order as on the loading page. Button::Click runs a copy of the handler, so `sureCall`
    // may call ShowTipWnd again and replace this handler while it is running.
    auto sure = [this, sureCall = std::move(sureCall)] {
        OnHideTip();
        if (sureCall) sureCall();
    };
    // `errorStr` is captured by value because the click comes after this call has returned.
    // Setting it on each call keeps an earlier error text from reappearing.
    SetHandler(pane, "Btn_Tip", [this, errorStr] { ShowErrorWnd(errorStr); });
    ConfigureButtons(pane, btnStr, sure, btnType, btnCancel, std::move(cancelCall));
    SelectPage(pane, "Ctrl_ExistError", errorStr.empty() ? 0 : 1);
    tipWnd->Show();
}

void StartUpWndManager::OnHideTip() {
    Hide(tipWnd);
}

void StartUpWndManager::ShowErrorWnd(const std::string& errorTxt) {
    engine::EngineLog::Log("===--ShowErrorWnd " + errorTxt);
    if (!errorWnd) {
        errorWnd = CreateStartUpWindow(kUpdatePackage, kErrorComponent);
        if (!errorWnd) return;
        // The title and the button do not vary between errors, so they are set once at creation;
        // only the error text changes per call.
        const ui::UIComponent& pane = *errorWnd->contentPane();
        SetText(pane, "Txt_Title", Tip("error_title"));
        SetButton(pane, "Btn_Sure", Tip("sure"), [this] { OnHideErrorWnd(); });
    }
    SetText(*errorWnd->contentPane(), "Com_Error.Txt_Content", errorTxt);
    errorWnd->Show();
}

void StartUpWndManager::OnHideErrorWnd() {
    Hide(errorWnd);
}

void StartUpWndManager::ShowUpdateTipView(const std::string& noticeStr, Action sureCall) {
    if (!updateTipWnd) {
        updateTipWnd = CreateStartUpWindow(kUpdatePackage, kUpdateNoticeComponent);
        if (!updateTipWnd) return;
        SetText(*updateTipWnd->contentPane(), "Txt_Title", Tip("update_title"));
    }
    const ui::UIComponent& pane = *updateTipWnd->contentPane();
    SetText(pane, "Txt_Tip", noticeStr);
    // Confirming does not hide this window by itself, unlike the tip window; it stays until
    // HideUpdateTipView or OnDestroy is called.
    SetButton(pane, "Btn_Sure", Tip("sure"), std::move(sureCall));
    updateTipWnd->Show();
}

void StartUpWndManager::HideUpdateTipView() {
    Hide(updateTipWnd);
}

void StartUpWndManager::HideWnd() {
    if (!updateWnd) return;
    engine::EngineLog::Warning("Hide");
    // Hiding keeps the window and its children, so the progress pointers stay valid and later
    // updates still reach them.
    updateWnd->Hide();
}

void StartUpWndManager::OnDestroy() {
    Close(updateWnd);
    Close(tipWnd);
    Close(errorWnd);
    Close(updateTipWnd);
    // Both pointed into the window disposed above; once they are null, a late
    // UpdateLoadingProgress changes nothing on screen.
    ProgressValue = nullptr;
    txtTipsValue = nullptr;
    ExUIPackage::RemovePackage(kUpdatePackage);
    ExUIPackage::RemovePackage(kResUpdatePackage);
}

}  // namespace host
