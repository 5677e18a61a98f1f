#pragma once
// The update screen of the login scene ("DownloadView"). When it starts it asks the game's web service
// where the content is, lets the asset system fetch the newer manifests and size what is missing, asks
// the player before a large download on a mobile network, downloads with progress, clears stale files
// and starts the Lua state. Every failure offers a retry button; cancelling the size prompt quits.
// Main thread only; button and answer handlers hold a handle, so they do nothing once the view is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "net/http_request.h"
#include "startup/start_up_wnd_manager.h"

namespace Strata {
class DownloadVersions;
class GetDownloadSize;
class UpdateVersions;
}  // namespace Strata

namespace host {

class DownloadView : public engine::Component {
  public:
    using Action = std::function<void()>;
    // Download size from which the player is asked first when not on a local-area network.
    static constexpr std::uint64_t kShowTipsSize = 1048576;

    void Start() override;
    void OnDestroy() override;

    // Creates the window manager when none is set and makes LoadMainUI the completion action.
    void InitStartUpMgr();
    void Init(std::shared_ptr<StartUpWndManager> wndMgr, Action ac);
    void StartUpdate();
    // The check routine: the newer manifests, then the size, the download and the completion.
    engine::Routine Checking();
    void OnResponseEvent(const HTTPResponse& response);
    // Starts the Lua state (or tells the running scripts to restart) and leaves the update screen.
    void LoadMainUI();

    std::shared_ptr<StartUpWndManager> updateLoadingManager;
    Action _updateCompleteAc;
    std::shared_ptr<Strata::UpdateVersions> _updateVersions;
    std::string _versionManifests = "empty";
    bool isDownNewFile = false;
    std::uint64_t _ShowTipsSize = kShowTipsSize;

  private:
    void InitDownUrl();
    // Stores a successful answer; otherwise the message to show.
    std::optional<std::string> ApplyAnswer(const std::string& text);
    void Progress(int step, const std::string& tipKey);
    void ShowLoadingTip(const std::string& text, Action onRetry);
    void StartDownload(std::shared_ptr<Strata::GetDownloadSize> size);
    void OnDownloadUpdated(const Strata::DownloadVersions& download);
    engine::Routine SizeRoutine();
    engine::Routine Downloading(std::shared_ptr<Strata::GetDownloadSize> size);
    engine::Routine Completing();

    std::optional<HTTPRequest> m_request;
};

}  // namespace host
