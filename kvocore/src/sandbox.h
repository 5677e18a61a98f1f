#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "c_string.h"
#include "dictionary_registry.h"
#include "kvocore.h"
#include "record_file.h"
#include "sandbox_config.h"
#include "scheduler.h"

namespace kvocore {

// The generic "call a named SDK function" protocol: begin, parameters, name, end. The finished call is
// published in the area's other-info as "lastFunction" and "lastFunction.<key>".
class FunctionCall {
  public:
    void Begin();
    void AddParam(std::string_view key, std::string_view value);
    void SetName(std::string_view name) { m_name = name; }
    // A call that was never named is dropped.
    void End(StringMap& otherInfo);

  private:
    std::string m_name;
    StringMap m_params;
};

struct AccountCallbacks {
    CAccountDidLoginFinishedDelegate loginFinished = nullptr;
    CAccountDidLoginCancelDelegate loginCancel = nullptr;
    CAccountDidLogoutFinishedDelegate logoutFinished = nullptr;
    CAccountDidBindingFinishedDelegate bindingFinished = nullptr;
    CAccountDidInitFinishedDelegate initFinished = nullptr;
    CAccountDidCommentFinishedDelegate commentFinished = nullptr;
    CAccountDidShareFinishedDelegate shareFinished = nullptr;
};

struct PurchaseCallbacks {
    CPurchaseDidPurchaseFinishDelegate purchaseFinished = nullptr;
    CPurchaseDidPurchaseCancelDelegate purchaseCancel = nullptr;
};

struct VoiceCallbacks {
    CGameVoiceDidJoinRoomDelegate joinRoom = nullptr;
    CGameVoiceDidStatusUpdateDelegate statusUpdate = nullptr;
    CGameVoiceDidQuitRoomDelegate quitRoom = nullptr;
    CGameVoiceDidUpdloadFileDelegate uploadFile = nullptr;
    CGameVoiceDidDownloadFileDelegate downloadFile = nullptr;
    CGameVoiceDidPlayRecordedFileDelegate playRecordedFile = nullptr;
    CGameVoiceDidApplyMessageKeyDelegate applyMessageKey = nullptr;
    CGameVoiceDidSpeechToTextDelegate speechToText = nullptr;
    CGameVoiceDidStreamSpeechToTextDelegate streamSpeechToText = nullptr;
};

struct AccountState {
    AccountCallbacks callbacks;
    bool signedIn = false;
    std::string sessionId;
    bool initPending = false;  // CAccountInit seen; init-finished follows the callback registration
    StringMap otherInfo;
    StringMap syncParams;
    FunctionCall call;
};

struct PurchaseState {
    PurchaseCallbacks callbacks;
    StringMap otherInfo;
    StringMap syncParams;
    FunctionCall call;
    int lastOrder = 0;
};

struct PushState {
    StringMap otherInfo;
    FunctionCall call;
};

struct BugReportState {
    std::string userId;
    StringMap values;
    int tag = 0;
};

struct VoiceState {
    VoiceCallbacks callbacks;
    int mode = 0;
    bool recording = false;
    std::string recordingPath;
    StringMap uploads;  // file id -> content
    int lastFileId = 0;
    std::set<std::string> rooms;
    bool micOpen = false;
    bool speakerOpen = false;
    int speakerVolume = 100;
    std::uint64_t playback = 0;  // bumped by every play and stop, so a stopped playback stays silent
};

// The one sandbox of the loaded library: configuration, the simulated SDK's state and its worker.
// Entry points hold `mutex` while they read or change state; callbacks into the host are always made
// without it, from the worker, so a callback may call the library again.
struct Sandbox {
    explicit Sandbox(SandboxConfig cfg);

    // Valid from the library's load to its unload.
    static Sandbox& Get();

    CallRule Rule(std::string_view entryPoint) const { return config.Rule(entryPoint); }
    bool Refuses(std::string_view entryPoint) const { return Rule(entryPoint).result != CallResult::kOk; }

    // Runs `task` on the worker after the delay configured for `entryPoint`. No lock needed.
    void After(std::string_view entryPoint, std::function<void()> task);

    void SignIn();
    void SignOut();

    const SandboxConfig config;
    std::mutex mutex;
    AccountState account;
    PurchaseState purchase;
    PushState push;
    StringMap analysis;
    BugReportState bugReport;
    VoiceState voice;
    DictionaryRegistry dictionaries;
    RecordFile record;
    Scheduler scheduler;
};

// Runs `change(sandbox)` under the lock unless the configuration fails or cancels `entryPoint`.
template <class Change>
void ChangeUnlessRefused(const char* entryPoint, Change change) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    if (!sb.Refuses(entryPoint)) change(sb);
}

// Returns a malloc'd copy of `query(sandbox)` (a string or an optional string), or NULL when the
// configuration fails or cancels `entryPoint`.
template <class Query>
char* QueryUnlessRefused(const char* entryPoint, Query query) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return sb.Refuses(entryPoint) ? nullptr : CopyToC(query(sb));
}

// The generic function-call protocol of an area (its `call` and `otherInfo` members).
template <class Area>
void FunctionBegin(const char* entryPoint, Area Sandbox::*area) {
    ChangeUnlessRefused(entryPoint, [&](Sandbox& sb) { (sb.*area).call.Begin(); });
}
template <class Area>
void FunctionParam(const char* entryPoint, Area Sandbox::*area, const char* key, const char* value) {
    ChangeUnlessRefused(entryPoint, [&](Sandbox& sb) { (sb.*area).call.AddParam(Arg(key), Arg(value)); });
}
template <class Area>
void FunctionName(const char* entryPoint, Area Sandbox::*area, const char* name) {
    ChangeUnlessRefused(entryPoint, [&](Sandbox& sb) { (sb.*area).call.SetName(Arg(name)); });
}
template <class Area>
void FunctionEnd(const char* entryPoint, Area Sandbox::*area) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    Area& a = sb.*area;
    if (sb.Refuses(entryPoint)) {
        a.call.Begin();  // a refused call is dropped
    } else {
        a.call.End(a.otherInfo);
    }
}

// With "record_calls": one record line {"entry": entryPoint, arguments by name}. Call it first, without
// the lock.
void Trace(const char* entryPoint, nlohmann::json arguments = nlohmann::json::object());
// A value of a key/value store in a trace line: its length only, since it may be a token or a key.
std::string Withheld(const char* value);

void SetInfo(StringMap& map, const char* key, const char* value);
std::optional<std::string> GetInfo(const StringMap& map, const char* key);

}  // namespace kvocore
