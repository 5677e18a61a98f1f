/*
 * Drives the native voice library in both directions. Outward, each operation forwards to one
 * native entry, and the four that take a file path first pass it through VoiceFilePath, which can
 * stop the call. Inward, a native callback packs its arguments into VoiceValues, and PostVoice
 * copies the texts and posts them as an SDKSyncEvent. Operate receives those values on the main
 * thread and picks the delegate by event type. Events depend on the constructor having registered
 * the callbacks.
 */
#include "sdk/game_voice.h"

#include <optional>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "sdk/folder_path.h"
#include "sdk/native_callback.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_sync_event.h"

namespace Kvo {

GameVoice::GameVoice() {
    // The library is initialised before it is handed any callback. A missing entry point throws
    // out of the constructor, so no GameVoice object exists after a failed start.
    CGameVoiceInit.Call();
    // The pointers go by position, and some share a signature (join with status update, upload
    // with download), so the compiler would not notice two of those swapped. They point to static
    // members because a C function pointer carries no object, which is why Operate has to look the
    // instance up.
    CGameVoiceSetCallback.Call(&CGameVoiceDidJoinRoom, &CGameVoiceDidStatusUpdate, &CGameVoiceDidQuitRoom,
                               &CGameVoiceDidUpdloadFile, &CGameVoiceDidDownloadFile,
                               &CGameVoiceDidPlayRecordedFile, &CGameVoiceDidApplyMessageKey,
                               &CGameVoiceDidSpeechToText, &CGameVoiceDidStreamSpeechToText);
}

// Only EntryPointNotFound becomes a logged error and a null result; any other exception passes
// through to the caller. Each successful call builds a new object and so repeats the native
// initialisation.
std::shared_ptr<GameVoice> GameVoice::Create() {
    try {
        return std::make_shared<GameVoice>();
    } catch (const EntryPointNotFound& e) {
        engine::EngineLog::Error(e.what());
        return nullptr;
    }
}

namespace {

// A voice file path as the library receives it: inside the persistent data folder, or nothing.
std::optional<std::string> VoiceFilePath(const char* operation, const std::string& path) {
    // allowFolder keeps its default of false, so the data folder itself is refused too. With a
    // data folder of "/data/p", "v/a.dat" becomes "/data/p/v/a.dat", while "../a.dat" normalises
    // to "/data/a.dat" and gives nothing.
    std::optional<std::string> inside = PathInsideFolder(engine::Application::persistentDataPath(), path);
    // An empty path ends here as well, and so does every path while persistentDataPath is empty,
    // because PathInsideFolder yields nothing when either is empty.
    if (!inside)
        engine::EngineLog::Warning(std::string("===-KVO.GameVoice ") + operation +
                                   " refuses a path outside the persistent data folder: " + path);
    return inside;
}

}  // namespace

void GameVoice::SetOpenId(const std::string& openId) {
    CGameVoiceSetOpenId.Call(openId.c_str());
}
void GameVoice::Prepare() {
    CGameVoicePrepare.Call();
}
// No result is returned here; the completion code comes with the DidApplyMessageKey event.
void GameVoice::ApplyMessageKey(int msTime) {
    CGameVoiceApplyMessageKey.Call(msTime);
}
bool GameVoice::IsDefault() {
    // Exactly 1 counts as true; any other number, even a non-zero one, reads as false. The two
    // tests below follow the same rule.
    return CGameVoiceIsDefault.Call() == 1;
}
bool GameVoice::IsCompleteSuccess(int code) {
    // The library judges the code, so no success values have to be spelled out on this side.
    return CGameVoiceIsCompleteSuccess.Call(code) == 1;
}
bool GameVoice::IsVoiceSuccess(int code) {
    return CGameVoiceIsVoiceSuccess.Call(code) == 1;
}
int GameVoice::SetMaxMessageLength(int msTime) {
    return CGameVoiceSetMaxMessageLength.Call(msTime);
}
int GameVoice::StartRecording(const std::string& savePath) {
    std::optional<std::string> path = VoiceFilePath("StartRecording", savePath);
    // The library receives the absolute, normalised path rather than the caller's text, and the
    // local optional keeps that text alive through the call. kPathRefused shares the int with the
    // library's own results, so a caller has to compare with it before reading the value as a
    // library code.
    return path ? CGameVoiceStartRecording.Call(path->c_str()) : kPathRefused;
}
int GameVoice::StopRecording() {
    return CGameVoiceStopRecording.Call();
}
int GameVoice::UploadRecordedFile(const std::string& savePath, int timeout) {
    std::optional<std::string> path = VoiceFilePath("UploadRecordedFile", savePath);
    return path ? CGameVoiceUploadRecordedFile.Call(path->c_str(), timeout) : kPathRefused;
}
int GameVoice::DownloadRecordedFile(const std::string& fileID, const std::string& savePath, int timeout) {
    std::optional<std::string> path = VoiceFilePath("DownloadRecordedFile", savePath);
    // Only savePath goes through the folder check; fileID is passed on as given.
    return path ? CGameVoiceDownloadRecordedFile.Call(fileID.c_str(), path->c_str(), timeout) : kPathRefused;
}
int GameVoice::PlayRecordedFile(const std::string& voiceFilePath) {
    std::optional<std::string> path = VoiceFilePath("PlayRecordedFile", voiceFilePath);
    // Playing is held to the same folder rule as recording, so a clip kept elsewhere has to be
    // brought under the persistent data folder first.
    return path ? CGameVoicePlayRecordedFile.Call(path->c_str()) : kPathRefused;
}
int GameVoice::StopPlayFile() {
    return CGameVoiceStopPlayFile.Call();
}
int GameVoice::SpeechToText(const std::string& fileId, int timeout, int language) {
    // The int returned here is the native call's own; recognised text arrives as the result of the
    // DidSpeechToText event.
    return CGameVoiceSpeechToText.Call(fileId.c_str(), timeout, language);
}
int GameVoice::JoinTeamRoom(const std::string& roomName, int msTime) {
    return CGameVoiceJoinTeamRoom.Call(roomName.c_str(), msTime);
}
int GameVoice::JoinNationalRoom(const std::string& roomName, int msTime) {
    return CGameVoiceJoinNationalRoom.Call(roomName.c_str(), msTime);
}
int GameVoice::JoinFMRoom(const std::string& roomName, int msTime) {
    return CGameVoiceJoinFMRoom.Call(roomName.c_str(), msTime);
}
int GameVoice::QuitRoom(const std::string& roomName, int msTime) {
    return CGameVoiceQuitRoom.Call(roomName.c_str(), msTime);
}
void GameVoice::SetMode(int mode) {
    CGameVoiceSetMode.Call(mode);
}
int GameVoice::GetMicLevel(bool fadeOut) {
    // The native entry takes a number for this flag, so the bool is spelled out as 1 or 0.
    return CGameVoiceGetMicLevel.Call(fadeOut ? 1 : 0);
}
int GameVoice::GetSpeakerLevel() {
    return CGameVoiceGetSpeakerLevel.Call();
}
int GameVoice::SetSpeakerVolume(int vol) {
    return CGameVoiceSetSpeakerVolume.Call(vol);
}
int GameVoice::TestMic() {
    return CGameVoiceTestMic.Call();
}
int GameVoice::OpenMic() {
    return CGameVoiceOpenMic.Call();
}
int GameVoice::CloseMic() {
    return CGameVoiceCloseMic.Call();
}
int GameVoice::OpenSpeaker() {
    return CGameVoiceOpenSpeaker.Call();
}
int GameVoice::CloseSpeaker() {
    return CGameVoiceCloseSpeaker.Call();
}

namespace {

// Posts one voice event; slots the callback does not fill stay empty.
struct VoiceValues {
    // The defaults let each callback name just the fields it has. Designated initialisers must
    // keep the order of this declaration, so moving a field can break the callbacks below. The
    // texts are borrowed pointers, used only while the native callback runs.
    int compleCode = 0;
    const char* roomName = nullptr;
    int memberId = 0;
    const char* filePath = nullptr;
    const char* fileID = nullptr;
    int erroCode = 0;
    const char* result = nullptr;
};

void PostVoice(const char* name, int eventType, const VoiceValues& v) {
    // The lambda captures by reference, so it has to run before PostVoice returns. The text copies
    // are made inside it, which puts them under GuardNativeCallback as well as the posting.
    GuardNativeCallback(name, [&] {
        // The texts are copied here, on the library's thread, because the event is handled later
        // on the main thread, when the native pointers can no longer be relied on. The arguments
        // are positional and three of them are ints, so their order has to match that of Operate.
        SDKSyncEvent::PostGameVoice(eventType, v.compleCode, CopyNativeText(v.roomName), v.memberId,
                                    CopyNativeText(v.filePath), CopyNativeText(v.fileID), v.erroCode,
                                    CopyNativeText(v.result));
    });
}

}  // namespace

// A join with code 0, room "r1" and member 7 posts those three values; erroCode stays 0 and the
// file and result texts start as null.
void GameVoice::CGameVoiceDidJoinRoom(int compleCode, const char* roomName, int memberID) {
    PostVoice("GameVoice CGameVoiceDidJoinRoom", SDKSyncEvent::DidJoinRoom,
              {.compleCode = compleCode, .roomName = roomName, .memberId = memberID});
}

// Fills the same slots as a join, so the event type alone tells the two apart.
void GameVoice::CGameVoiceDidStatusUpdate(int compleCode, const char* roomName, int memberID) {
    PostVoice("GameVoice CGameVoiceDidStatusUpdate", SDKSyncEvent::DidStatusUpdate,
              {.compleCode = compleCode, .roomName = roomName, .memberId = memberID});
}

// The library gives no member here, so memberId goes out as 0, and Operate does not pass it to the
// delegate.
void GameVoice::CGameVoiceDidQuitRoom(int compleCode, const char* roomName) {
    PostVoice("GameVoice CGameVoiceDidQuitRoom", SDKSyncEvent::DidQuitRoom,
              {.compleCode = compleCode, .roomName = roomName});
}

// Upload and download both fill the code, filePath and fileID, and again differ only in the event
// type.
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

// fileID tells which clip the text in result belongs to, so several requests can be kept apart.
void GameVoice::CGameVoiceDidSpeechToText(int compleCode, const char* fileID, const char* result) {
    PostVoice("GameVoice CGameVoiceDidSpeechToText", SDKSyncEvent::DidSpeechToText,
              {.compleCode = compleCode, .fileID = fileID, .result = result});
}

// The one callback that fills erroCode, so two codes travel in separate slots. It carries no
// fileID to match against a request.
void GameVoice::CGameVoiceDidStreamSpeechToText(int compleCode, int erroCode, const char* result) {
    PostVoice("GameVoice CGameVoiceDidStreamSpeechToText", SDKSyncEvent::DidStreamSpeechToText,
              {.compleCode = compleCode, .erroCode = erroCode, .result = result});
}

void GameVoice::Operate(int eventType, int compleCode, const NativeText& roomName, int memberID,
                        const NativeText& filePath, const NativeText& fileID, int erroCode,
                        const NativeText& result) {
    // The instance is looked up at delivery, not when the event was posted, so an event that
    // outlives the voice object is dropped. The local shared_ptr keeps the object alive through
    // the switch, even if a delegate makes the SDK centre let go of it.
    std::shared_ptr<GameVoice> voice = SDKCenter::GetGameVoice();
    if (!voice) return;
    GameVoice& v = *voice;
    switch (eventType) {
        case SDKSyncEvent::DidJoinRoom:
            // Calling an empty std::function would throw, so an event without a delegate is
            // dropped silently. Every case below makes the same test.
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
            // roomName, memberID, erroCode and result also arrive for this type, but hold only the
            // VoiceValues defaults, so each case passes on just what its callback filled.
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
            // compleCode goes before erroCode, as in the delegate's type; both are ints, so a swap
            // would still compile.
            if (v.m_didStreamSpeechToTextCallback)
                InvokeDelegate(v.m_didStreamSpeechToTextCallback,
                               "CGameVoiceDidStreamSpeechToTextError: ", compleCode, erroCode, result);
            break;
        // An event type without a case here is ignored; a new callback therefore needs its case as
        // well as its registration in the constructor.
        default:
            break;
    }
}

}  // namespace Kvo
