/*
 * Carries native SDK callbacks over to the main thread. Post and PostGameVoice fill an event on
 * the calling thread and hand it to the run loop; when the loop drains, Operate picks the area
 * from the event id and passes the stored values on.
 */
#include "sdk/sdk_sync_event.h"

#include <memory>
#include <string>

#include "engine/engine_log.h"
#include "sdk/account.h"
#include "sdk/game_voice.h"
#include "sdk/purchase.h"
#include "sdk/runloop.h"

namespace Kvo {

using engine::EngineLog;

void SDKSyncEvent::Post(ErrorPtr error, int logoutFrom, int eventType) {
    EngineLog::Log("===-KVO.SDKSyncEvent Post logoutFrom = " + std::to_string(logoutFrom) +
                   " eventType = " + std::to_string(eventType));
    auto event = std::make_unique<SDKSyncEvent>();
    event->m_error = std::move(error);
    event->m_logoutFrom = logoutFrom;
    event->m_eventType = eventType;
    // The event must be complete by now: once queued it belongs to the run loop, and the main
    // thread may run it at once. After the loop's destruction Add drops it, and no delegate hears
    // of it.
    host::Runloop::Add(std::move(event));
}

// Voice events carry no Error object; their codes travel as plain numbers, and m_logoutFrom keeps
// its default 0.
void SDKSyncEvent::PostGameVoice(int eventType, int compleCode, NativeText roomName, int memberId,
                                 NativeText filePath, NativeText fileID, int erroCode, NativeText result) {
    EngineLog::Log("===-KVO.SDKSyncEvent PostGameVoice");
    auto event = std::make_unique<SDKSyncEvent>();
    event->m_eventType = eventType;
    event->m_completeCode = compleCode;
    event->m_roomName = std::move(roomName);
    event->m_memberId = memberId;
    event->m_filePath = std::move(filePath);
    event->m_fileID = std::move(fileID);
    event->m_erroCode = erroCode;
    event->m_result = std::move(result);
    host::Runloop::Add(std::move(event));
}

void SDKSyncEvent::Operate() {
    EngineLog::Log("===-KVO.SDKSyncEvent Operate()");
    // Each area owns an inclusive id range, so 12 goes to Account, 21 to Purchase and 30 to
    // GameVoice, while 25 matches none. A new id beyond an area's last one needs the bound here
    // moved as well.
    if (m_eventType >= DidLoginFinished && m_eventType <= DidShareFinished) {
        EngineLog::Log("===-KVO.SDKSyncEvent Operate-> Account.Operate logoutFrom = " +
                       std::to_string(m_logoutFrom) + " eventType = " + std::to_string(m_eventType));
        Account::Operate(m_error, m_logoutFrom, m_eventType);
    } else if (m_eventType >= DidPurchaseFinish && m_eventType <= DidPurchaseCancel) {
        EngineLog::Log("===-KVO.SDKSyncEvent Operate-> Purchase.Operate m_eventType = " +
                       std::to_string(m_eventType));
        Purchase::Operate(m_error, m_eventType);
    } else if (m_eventType >= DidJoinRoom && m_eventType <= DidStreamSpeechToText) {
        EngineLog::Log("===-KVO.SDKSyncEvent Operate-> GameVoice.Operate");
        GameVoice::Operate(m_eventType, m_completeCode, m_roomName, m_memberId, m_filePath, m_fileID,
                           m_erroCode, m_result);
    }
}

}  // namespace Kvo
