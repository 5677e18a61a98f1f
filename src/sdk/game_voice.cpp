#include "sdk/game_voice.h"

#include "sdk/native_callback.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_sync_event.h"

namespace Kvo {

std::shared_ptr<GameVoice> GameVoice::Create() {
    if (!CGameVoiceInit()) return nullptr;
    if (!CGameVoiceSetCallback(&CGameVoiceDidJoinRoom, &CGameVoiceDidStatusUpdate, &CGameVoiceDidQuitRoom,
                               &CGameVoiceDidUpdloadFile, &CGameVoiceDidDownloadFile,
                               &CGameVoiceDidPlayRecordedFile, &CGameVoiceDidApplyMessageKey,
                               &CGameVoiceDidSpeechToText, &CGameVoiceDidStreamSpeechToText))
        return nullptr;
    return std::shared_ptr<GameVoice>(new GameVoice());
}

namespace {

// Posts one voice event; slots the callback does not fill stay empty.
struct VoiceValues {
    int compleCode = 0;
    const char* roomName = nullptr;
    int memberId = 0;
    const char* filePath = nullptr;
    const char* fileID = nullptr;
    int erroCode = 0;
    const char* result = nullptr;
};

void PostVoice(const char* name, int eventType, const VoiceValues& v) {
    GuardNativeCallback(name, [&] {
        SDKSyncEvent::PostGameVoice(eventType, v.compleCode, CopyNativeText(v.roomName), v.memberId,
                                    CopyNativeText(v.filePath), CopyNativeText(v.fileID), v.erroCode,
                                    CopyNativeText(v.result));
    });
}

}  // namespace

void GameVoice::CGameVoiceDidJoinRoom(int compleCode, const char* roomName, int memberID) {
    PostVoice("GameVoice CGameVoiceDidJoinRoom", SDKSyncEvent::DidJoinRoom,
              {.compleCode = compleCode, .roomName = roomName, .memberId = memberID});
}

void GameVoice::CGameVoiceDidStatusUpdate(int compleCode, const char* roomName, int memberID) {
    PostVoice("GameVoice CGameVoiceDidStatusUpdate", SDKSyncEvent::DidStatusUpdate,
              {.compleCode = compleCode, .roomName = roomName, .memberId = memberID});
}

void GameVoice::CGameVoiceDidQuitRoom(int compleCode, const char* roomName) {
    PostVoice("GameVoice CGameVoiceDidQuitRoom", SDKSyncEvent::DidQuitRoom,
              {.compleCode = compleCode, .roomName = roomName});
}

void GameVoice::CGameVoiceDidUpdloadFile(int compleCode, const char* filePath, const char* fileID) {
    PostVoice("GameVoice CGameVoiceDidUpdloadFile", SDKSyncEvent::DidUpdloadFile,
              {.compleCode = compleCode, .filePath = filePath, .fileID = fileID});
}

void GameVoice::CGameVoiceDidDownloadFile(int compleCode, const char* filePath, const char* fileID) {
    PostVoice("GameVoice CGameVoiceDidDownloadFile", SDKSyncEvent::DidDownloadFile,
              {.compleCode = compleCode, .filePath = filePath, .fileID = fileID});
}

void GameVoice::CGameVoiceDidPlayRecordedFile(int compleCode, const char* filePath) {
    PostVoice("GameVoice CGameVoiceDidPlayRecordedFile", SDKSyncEvent::DidPlayRecordedFile,
              {.compleCode = compleCode, .filePath = filePath});
}

void GameVoice::CGameVoiceDidApplyMessageKey(int compleCode) {
    PostVoice("GameVoice CGameVoiceDidApplyMessageKey", SDKSyncEvent::DidApplyMessageKey,
              {.compleCode = compleCode});
}

void GameVoice::CGameVoiceDidSpeechToText(int compleCode, const char* fileID, const char* result) {
    PostVoice("GameVoice CGameVoiceDidSpeechToText", SDKSyncEvent::DidSpeechToText,
              {.compleCode = compleCode, .fileID = fileID, .result = result});
}

void GameVoice::CGameVoiceDidStreamSpeechToText(int compleCode, int erroCode, const char* result) {
    PostVoice("GameVoice CGameVoiceDidStreamSpeechToText", SDKSyncEvent::DidStreamSpeechToText,
              {.compleCode = compleCode, .erroCode = erroCode, .result = result});
}

void GameVoice::Operate(int eventType, int compleCode, const NativeText& roomName, int memberID,
                        const NativeText& filePath, const NativeText& fileID, int erroCode,
                        const NativeText& result) {
    std::shared_ptr<GameVoice> voice = SDKCenter::GetGameVoice();
    if (!voice) return;
    GameVoice& v = *voice;
    switch (eventType) {
        case SDKSyncEvent::DidJoinRoom:
            if (v.m_didJoinRoomCallback)
                InvokeDelegate(v.m_didJoinRoomCallback, "CGameVoiceDidJoinRoomError: ", compleCode, roomName,
                               memberID);
            break;
        case SDKSyncEvent::DidStatusUpdate:
            if (v.m_didStatusUpdateCallback)
                InvokeDelegate(v.m_didStatusUpdateCallback, "CGameVoiceDidStatusUpdateError: ", compleCode,
                               roomName, memberID);
            break;
        case SDKSyncEvent::DidQuitRoom:
            if (v.m_didQuitRoomCallback)
                InvokeDelegate(v.m_didQuitRoomCallback, "CGameVoiceDidQuitRoomError: ", compleCode, roomName);
            break;
        case SDKSyncEvent::DidUpdloadFile:
            if (v.m_didUploadFileCallback)
                InvokeDelegate(v.m_didUploadFileCallback, "CGameVoiceDidUpdloadFileError: ", compleCode,
                               filePath, fileID);
            break;
        case SDKSyncEvent::DidDownloadFile:
            if (v.m_didDownloadFileCallback)
                InvokeDelegate(v.m_didDownloadFileCallback, "CGameVoiceDidDownloadFileError: ", compleCode,
                               filePath, fileID);
            break;
        case SDKSyncEvent::DidPlayRecordedFile:
            if (v.m_didPlayRecordFileCallback)
                InvokeDelegate(v.m_didPlayRecordFileCallback,
                               "CGameVoiceDidPlayRecordedFileError: ", compleCode, filePath);
            break;
        case SDKSyncEvent::DidApplyMessageKey:
            if (v.m_didApplyMessageKeyCallback)
                InvokeDelegate(v.m_didApplyMessageKeyCallback,
                               "CGameVoiceDidApplyMessageKeyError: ", compleCode);
            break;
        case SDKSyncEvent::DidSpeechToText:
            if (v.m_didSpeechToTextCallback)
                InvokeDelegate(v.m_didSpeechToTextCallback, "CGameVoiceDidSpeechToTextError: ", compleCode,
                               fileID, result);
            break;
        case SDKSyncEvent::DidStreamSpeechToText:
            if (v.m_didStreamSpeechToTextCallback)
                InvokeDelegate(v.m_didStreamSpeechToTextCallback,
                               "CGameVoiceDidStreamSpeechToTextError: ", compleCode, erroCode, result);
            break;
        default:
            break;
    }
}

}  // namespace Kvo
