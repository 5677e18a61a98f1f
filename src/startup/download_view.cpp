/*
 * Brings the game content up to date at start-up and then hands over to the Lua scripts. In update
 * mode control runs from the server request (InitDownUrl, OnResponseEvent, ApplyAnswer) through
 * the routines Checking, SizeRoutine and, if needed, Downloading to Completing, which calls
 * _updateCompleteAc; otherwise Start goes straight to LoadMainUI. A failure shows a tip whose
 * retry re-enters the chain at the request or at the check. _updateVersions carries the new
 * manifests between the routines, and isDownNewFile tells the scripts whether an update was found.
 */
#include "startup/download_view.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "assets/clear_versions.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/get_download_size.h"
#include "assets/logger.h"
#include "assets/update_versions.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/call_method.h"
#include "luahost/lua_manager.h"
#include "net/http_data.h"
#include "startup/instance_manager.h"
#include "startup/level_manager.h"
#include "startup/tip_center.h"
#include "startup/url_manager.h"

namespace host {

namespace {

std::string Tip(const std::string& key) {
    return TipCenter::Instance().GetTipStr(key);
}

std::string Format(const std::string& key, std::initializer_list<std::string> args) {
    return Strata::Logger::Format(Tip(key), args);
}

// Rounds down, so 0.999 shows as 99 and only a full 1 gives 100.
int Percent(double fraction) {
    return static_cast<int>(std::floor(fraction * 100));
}

LevelManager* Levels() {
    return AppFacade::Instance().AddManager<LevelManager>(ManagerName::Level);
}

const char* StatusName(Strata::OperationStatus status) {
    switch (status) {
        case Strata::OperationStatus::Idle:
            return "Idle";
        case Strata::OperationStatus::Processing:
            return "Processing";
        case Strata::OperationStatus::Success:
            return "Success";
        case Strata::OperationStatus::Failed:
            return "Failed";
    }
    return "Unknown";
}

bool OnLocalAreaNetwork() {
    return engine::Application::internetReachability() ==
           engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace

void DownloadView::Start() {
    engine::EngineLog::Log("===--DownloadView Start");
    if (AppConst::UpdateMode()) {
        InitStartUpMgr();
        updateLoadingManager->StartUpdateLoading();
        InitDownUrl();
    } else {
        LoadMainUI();
    }
    if (auto* levels = Levels()) levels->RemoveLoadUi();
}

// Each part is told to stop before its pointer is dropped. The emptied members also make the later
// null checks skip the window and the override.
void DownloadView::OnDestroy() {
    if (m_request) m_request->Clear();
    m_request.reset();
    if (_updateVersions) _updateVersions->Dispose();
    _updateVersions.reset();
    if (updateLoadingManager) updateLoadingManager->OnDestroy();
    updateLoadingManager.reset();
}

void DownloadView::InitStartUpMgr() {
    engine::EngineLog::Log("===--DownloadView InitStartUpMgr");
    // A manager handed over through Init is kept as it is; only one created here gets OnInit.
    if (!updateLoadingManager) {
        updateLoadingManager = std::make_shared<StartUpWndManager>();
        updateLoadingManager->OnInit();
    }
    // The handle is tested when the callback runs, so a callback that outlives the view does
    // nothing. The other callbacks of this class are guarded in the same way.
    engine::Handle<DownloadView> self(this);
    _updateCompleteAc = [self] {
        if (self) self->LoadMainUI();
    };
}

void DownloadView::Init(std::shared_ptr<StartUpWndManager> wndMgr, Action ac) {
    updateLoadingManager = std::move(wndMgr);
    _updateCompleteAc = std::move(ac);
}

void DownloadView::InitDownUrl() {
    engine::EngineLog::Log("===--DownloadView InitDownUrl");
    auto* url = InstanceManager::Url();
    HttpData data(url ? url->GetGameUrl() : std::string());
    data.SetMethod("POST");
    data.SetTimeout(5000);
    data.SetRetryCount(2);
    data.SetContentType("application/json;charset=UTF-8");
    data.AddPostData("action", "9");
    data.AddPostData("game_key", url ? url->GetGameKey() : std::string());
    engine::Handle<DownloadView> self(this);
    // A retry comes through here again, so the former request is cleared before emplace replaces
    // it.
    if (m_request) m_request->Clear();
    m_request.emplace(std::move(data), [self](const HTTPResponse& response) {
        if (self) self->OnResponseEvent(response);
    });
    m_request->Start();
    Progress(0, "request_account_server");
}

void DownloadView::OnResponseEvent(const HTTPResponse& response) {
    // No value means the answer was applied and the update can start. Otherwise it holds the text
    // for the tip, and retry sends the whole request again.
    std::optional<std::string> message;
    if (!response.Error().empty())
        message = Format("connect_update_server_fail", {response.Error()});
    else if (response.GetResponseText().empty())
        message = "null";
    else
        message = ApplyAnswer(response.GetResponseText());
    if (!message) {
        StartUpdate();
        return;
    }
    engine::Handle<DownloadView> self(this);
    ShowLoadingTip(*message, [self] {
        if (self) self->InitDownUrl();
    });
}

std::optional<std::string> DownloadView::ApplyAnswer(const std::string& text) {
    engine::EngineLog::Log("    jsonStr :" + text);
    // With exceptions switched off, broken JSON gives a discarded value. That is not an object
    // either, so it ends in the same error as a valid answer like [].
    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!json.is_object()) return Format("server_error", {"null"});
    const auto code = json.find("code");
    // An answer without an integer code is a server fault like any other code.
    if (code == json.end() || !code->is_number_integer())
        return Format("server_error", {code == json.end() ? "null" : code->dump()});
    // Only the integer 0 is success: a code of 3 is shown as 3, while the string "0" was already
    // refused above and is shown with its quotes.
    if (code->get<long long>() != 0) return Format("server_error", {std::to_string(code->get<long long>())});
    if (auto* url = InstanceManager::Url()) url->ParseServerJson(json);
    const auto updateUrl = json.find("updateUrl");
    // Assigned on every successful answer: a missing or non-string updateUrl clears the address
    // left by an earlier one.
    Strata::Versions::DownloadURL =
        updateUrl != json.end() && updateUrl->is_string() ? updateUrl->get<std::string>() : std::string();
    // Unlike the address, _versionManifests keeps its former value when version_info is missing,
    // not a string or empty.
    const auto versionInfo = json.find("version_info");
    if (versionInfo != json.end() && versionInfo->is_string() && !versionInfo->get<std::string>().empty())
        _versionManifests = versionInfo->get<std::string>();
    return std::nullopt;
}

void DownloadView::StartUpdate() {
    StartRoutine(Checking());
}

engine::Routine DownloadView::Checking() {
    // A retry begins with a fresh operation, and the former one is disposed of first.
    if (_updateVersions) _updateVersions->Dispose();
    const std::vector<std::string> manifests = {_versionManifests};
    _updateVersions = Strata::Versions::UpdateAsync(manifests);
    // A reference of its own, because the member can be reset or replaced while this routine waits
    // for the next frame.
    auto update = _updateVersions;
    Progress(0, "check_update");
    while (!update->isDone()) {
        // The check fills the first half of the bar, so a progress of 0.5 shows 25. SizeRoutine
        // fills the second half, where 0.5 shows 75.
        Progress(Percent(update->progress * 0.5), "check_update");
        co_await engine::NextFrame{};
    }
    if (update->status == Strata::OperationStatus::Failed) {
        // The server's answer is already applied, so this retry repeats only the check and not the
        // request.
        engine::Handle<DownloadView> self(this);
        if (updateLoadingManager)
            updateLoadingManager->ShowTipWnd(
                Tip("connect_update_server_fail"), Tip("retry"),
                [self] {
                    if (self) self->StartUpdate();
                },
                "", 0, "", nullptr);
        co_return;
    }
    co_await SizeRoutine();
}

engine::Routine DownloadView::SizeRoutine() {
    Progress(50, "check_update");
    auto update = _updateVersions;
    auto size = Strata::Versions::GetDownloadSizeAsync(*update, {});
    while (!size->isDone()) {
        Progress(Percent(size->progress * 0.5 + 0.5), "enter_game");
        co_await engine::NextFrame{};
    }
    Progress(100, "check_update");
    // Both conditions are needed: changed manifests with 0 bytes to fetch must still pass through
    // Downloading, because Override is called there.
    if (size->totalSize == 0 && !update->changed()) {
        StartRoutine(Completing());
        co_return;
    }
    isDownNewFile = true;
    // Asks first when the size reaches _ShowTipsSize and the connection is not a local network.
    // This routine then ends, and the buttons decide: one starts the download with the size
    // operation the lambda kept alive, the other quits.
    if (size->totalSize >= _ShowTipsSize && !OnLocalAreaNetwork()) {
        engine::Handle<DownloadView> self(this);
        if (updateLoadingManager)
            updateLoadingManager->SetUpdateLoadingTip(
                Format("update_content", {Strata::Utility::FormatBytes(size->totalSize)}), Tip("sure"),
                [self, size] {
                    if (self) self->StartDownload(size);
                },
                1, Tip("cancel"), [] { engine::Application::Quit(); });
        co_return;
    }
    StartDownload(size);
}

// The new manifests are switched to only once every file they name is in place (end of Downloading), so
// an update cut off at any moment leaves the old content active.
void DownloadView::StartDownload(std::shared_ptr<Strata::GetDownloadSize> size) {
    StartRoutine(Downloading(std::move(size)));
}

engine::Routine DownloadView::Downloading(std::shared_ptr<Strata::GetDownloadSize> size) {
    auto download = Strata::Versions::DownloadAsync(size->result);
    engine::Handle<DownloadView> self(this);
    download->updated = [self](Strata::DownloadVersions& op) {
        if (self) self->OnDownloadUpdated(op);
    };
    co_await download;
    download->updated = nullptr;
    engine::EngineLog::Warning(std::string("downloadAsync.status = ") + StatusName(download->status));
    // Stays empty on success. A failed download sets it and skips Override; an error from Override
    // sets it too.
    std::string failure;
    if (download->status == Strata::OperationStatus::Failed) {
        failure = download->storageFull
                      ? Format("storage_full", {Strata::Utility::FormatBytes(download->neededSpace)})
                      : Tip("download_file_error");
    } else if (_updateVersions) {
        if (const std::string error = _updateVersions->Override(); !error.empty()) {
            engine::EngineLog::Warning("DownloadView Override: " + error);
            failure = Tip("download_file_error");
        }
    }
    if (!failure.empty()) {
        // Retry goes back to the check rather than to the download, so the manifests and the size
        // are fetched anew.
        ShowLoadingTip(failure, [self] {
            if (self) self->StartUpdate();
        });
        co_return;
    }
    Progress(100, "update_ok");
    StartRoutine(Completing());
}

void DownloadView::OnDownloadUpdated(const Strata::DownloadVersions& download) {
    if (!updateLoadingManager) return;
    using Strata::Utility;
    // A negative bandwidth is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    const std::string info = Format(
        "speed", {Utility::FormatBytes(download.downloadedBytes), Utility::FormatBytes(download.totalSize),
                  Utility::FormatBytes(static_cast<std::uint64_t>(
                      std::max<std::int64_t>(0, Strata::Download::TotalBandwidth())))});
    // Multiplying first keeps the integer division from giving 0 until the very end: 30 of 120
    // bytes is 3000 / 120 = 25. A total of 0 shows 0 instead of dividing by it.
    const int step =
        download.totalSize == 0 ? 0 : static_cast<int>(download.downloadedBytes * 100 / download.totalSize);
    updateLoadingManager->UpdateLoadingProgress(step, std::nullopt, info);
}

engine::Routine DownloadView::Completing() {
    // Gives up one frame, so the callback does not run in the same step that set the last
    // progress.
    co_await engine::NextFrame{};
    // Started but not awaited: the callback below does not wait for the clearing to end.
    Strata::Versions::ClearAsync();
    if (_updateCompleteAc) _updateCompleteAc();
}

// isDownNewFile may be reset only after InitStart and UpdateFlag have both read it. started is
// false when there is no Lua manager as well as when InitStart returns false; the login UI opens
// only when it is true, while UpdateFlag is sent either way. Destroying the view comes last, since
// the steps before it still use its members.
void DownloadView::LoadMainUI() {
    auto* lua = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
    const bool started = lua && lua->InitStart(isDownNewFile);
    if (started) CallMethod("GlobalFunc", "GoToLoginUI");
    CallMethod("GlobalFunc", "UpdateFlag", isDownNewFile);
    if (updateLoadingManager) updateLoadingManager->HideWnd();
    isDownNewFile = false;
    if (auto* levels = Levels()) levels->UnDoLoading();
    // New files reached scripts that were already running: they restart themselves, the view goes.
    if (lua && !started) engine().Destroy(this);
}

// Does nothing without a window manager, so the routines can report progress without checking for
// one.
void DownloadView::Progress(int step, const std::string& tipKey) {
    if (updateLoadingManager) updateLoadingManager->UpdateLoadingProgress(step, Tip(tipKey), std::nullopt);
}

void DownloadView::ShowLoadingTip(const std::string& text, Action onRetry) {
    if (updateLoadingManager)
        updateLoadingManager->SetUpdateLoadingTip(text, Tip("retry"), std::move(onRetry), 0, "", nullptr);
}

}  // namespace host
