#pragma once
// The queued record of one native SDK callback. Native callbacks build one on the library's thread and
// queue it on the run loop; the main thread dispatches it to the owning area's Operate during the drain.
// Events are never recycled.
#include "sdk/error.h"
#include "sdk/native_text.h"
#include "sdk/runloop_observer.h"

namespace Kvo {

class SDKSyncEvent : public host::RunloopObserver {
  public:
    // Account events.
    static constexpr int DidLoginFinished = 10;
    static constexpr int DidLoginCancel = 11;
    static constexpr int DidLogoutFinished = 12;
    static constexpr int DidBindingFinished = 13;
    static constexpr int DidInitFinished = 14;
    static constexpr int DidCommentFinished = 15;
    static constexpr int DidShareFinished = 16;
    // Purchase events.
    static constexpr int DidPurchaseFinish = 20;
    static constexpr int DidPurchaseCancel = 21;
    // Voice events.
    static constexpr int DidJoinRoom = 30;
    static constexpr int DidStatusUpdate = 31;
    static constexpr int DidQuitRoom = 32;
    static constexpr int DidUpdloadFile = 33;
    static constexpr int DidDownloadFile = 34;
    static constexpr int DidPlayRecordedFile = 35;
    static constexpr int DidApplyMessageKey = 36;
    static constexpr int DidSpeechToText = 37;
    static constexpr int DidStreamSpeechToText = 38;

    // Any thread: log and queue an account or purchase event.
    static void Post(ErrorPtr error, int logoutFrom, int eventType);
    // Any thread: log and queue a voice event with its eight values.
    static void PostGameVoice(int eventType, int compleCode, NativeText roomName, int memberId,
                              NativeText filePath, NativeText fileID, int erroCode, NativeText result);

    // Main thread: dispatch by event id; ids outside the areas' ranges are ignored.
    void Operate() override;

    ErrorPtr m_error;
    int m_eventType = 0;
    int m_logoutFrom = 0;
    int m_completeCode = 0;
    NativeText m_roomName;
    int m_memberId = 0;
    NativeText m_filePath;
    NativeText m_fileID;
    int m_erroCode = 0;
    NativeText m_result;
};

}  // namespace Kvo
