#pragma once
// The native library's voice services (rooms, voice messages, speech to text). The SDK centre owns the
// single instance; every construction initialises the native voice service and registers its nine
// callbacks, whose events Operate delivers to the delegates installed here, on the main thread.
#include <functional>
#include <memory>

#include "kvocore.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

enum class GameVoiceMode { RealTime = 0, Messages = 1, Translation = 2, HighQuality = 4 };
enum class GameVoiceMemberRole { Anchor = 1, Audience = 2 };

class GameVoice {
  public:
    using DidJoinRoom = std::function<void(int compleCode, const NativeText& roomName, int memberID)>;
    using DidStatusUpdate = std::function<void(int compleCode, const NativeText& roomName, int memberID)>;
    using DidQuitRoom = std::function<void(int compleCode, const NativeText& roomName)>;
    using DidUpdloadFile =
        std::function<void(int compleCode, const NativeText& filePath, const NativeText& fileID)>;
    using DidDownloadFile =
        std::function<void(int compleCode, const NativeText& filePath, const NativeText& fileID)>;
    using DidPlayRecordedFile = std::function<void(int compleCode, const NativeText& filePath)>;
    using DidApplyMessageKey = std::function<void(int compleCode)>;
    using DidSpeechToText =
        std::function<void(int compleCode, const NativeText& fileID, const NativeText& result)>;
    using DidStreamSpeechToText = std::function<void(int compleCode, int erroCode, const NativeText& result)>;

    // CGameVoiceInit, then CGameVoiceSetCallback; null when either entry point is missing.
    static std::shared_ptr<GameVoice> Create();

    // Main thread: delivers a voice event to the SDK centre's voice object.
    static void Operate(int eventType, int compleCode, const NativeText& roomName, int memberID,
                        const NativeText& filePath, const NativeText& fileID, int erroCode,
                        const NativeText& result);

    const DidJoinRoom& DidJoinRoomCallback() const { return m_didJoinRoomCallback; }
    void SetDidJoinRoomCallback(DidJoinRoom callback) { m_didJoinRoomCallback = std::move(callback); }
    const DidStatusUpdate& DidStatusUpdateCallback() const { return m_didStatusUpdateCallback; }
    void SetDidStatusUpdateCallback(DidStatusUpdate callback) {
        m_didStatusUpdateCallback = std::move(callback);
    }
    const DidQuitRoom& DidQuitRoomCallback() const { return m_didQuitRoomCallback; }
    void SetDidQuitRoomCallback(DidQuitRoom callback) { m_didQuitRoomCallback = std::move(callback); }
    const DidUpdloadFile& DidUpdloadFileCallback() const { return m_didUploadFileCallback; }
    void SetDidUpdloadFileCallback(DidUpdloadFile callback) { m_didUploadFileCallback = std::move(callback); }
    const DidDownloadFile& DidDownloadFileCallback() const { return m_didDownloadFileCallback; }
    void SetDidDownloadFileCallback(DidDownloadFile callback) {
        m_didDownloadFileCallback = std::move(callback);
    }
    const DidPlayRecordedFile& DidPlayRecordedFileCallback() const { return m_didPlayRecordFileCallback; }
    void SetDidPlayRecordedFileCallback(DidPlayRecordedFile callback) {
        m_didPlayRecordFileCallback = std::move(callback);
    }
    const DidApplyMessageKey& DidApplyMessageKeyCallback() const { return m_didApplyMessageKeyCallback; }
    void SetDidApplyMessageKeyCallback(DidApplyMessageKey callback) {
        m_didApplyMessageKeyCallback = std::move(callback);
    }
    const DidSpeechToText& DidSpeechToTextCallback() const { return m_didSpeechToTextCallback; }
    void SetDidSpeechToTextCallback(DidSpeechToText callback) {
        m_didSpeechToTextCallback = std::move(callback);
    }
    const DidStreamSpeechToText& DidStreamSpeechToTextCallback() const {
        return m_didStreamSpeechToTextCallback;
    }
    void SetDidStreamSpeechToTextCallback(DidStreamSpeechToText callback) {
        m_didStreamSpeechToTextCallback = std::move(callback);
    }

  private:
    GameVoice() = default;

    // Native callbacks (library threads).
    static void CGameVoiceDidJoinRoom(int compleCode, const char* roomName, int memberID);
    static void CGameVoiceDidStatusUpdate(int compleCode, const char* roomName, int memberID);
    static void CGameVoiceDidQuitRoom(int compleCode, const char* roomName);
    static void CGameVoiceDidUpdloadFile(int compleCode, const char* filePath, const char* fileID);
    static void CGameVoiceDidDownloadFile(int compleCode, const char* filePath, const char* fileID);
    static void CGameVoiceDidPlayRecordedFile(int compleCode, const char* filePath);
    static void CGameVoiceDidApplyMessageKey(int compleCode);
    static void CGameVoiceDidSpeechToText(int compleCode, const char* fileID, const char* result);
    static void CGameVoiceDidStreamSpeechToText(int compleCode, int erroCode, const char* result);

    static inline NativeEntry<decltype(::CGameVoiceInit)> CGameVoiceInit{"CGameVoiceInit"};
    static inline NativeEntry<decltype(::CGameVoiceSetCallback)> CGameVoiceSetCallback{
        "CGameVoiceSetCallback"};

    DidJoinRoom m_didJoinRoomCallback;
    DidStatusUpdate m_didStatusUpdateCallback;
    DidQuitRoom m_didQuitRoomCallback;
    DidUpdloadFile m_didUploadFileCallback;
    DidDownloadFile m_didDownloadFileCallback;
    DidPlayRecordedFile m_didPlayRecordFileCallback;
    DidApplyMessageKey m_didApplyMessageKeyCallback;
    DidSpeechToText m_didSpeechToTextCallback;
    DidStreamSpeechToText m_didStreamSpeechToTextCallback;
};

}  // namespace Kvo
