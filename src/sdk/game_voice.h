/*
 * Declares one object that both starts voice operations and holds the delegates for their events.
 * An operation returns the native call's own int, or kPathRefused; anything reported afterwards
 * travels from a private static callback through a posted event to Operate, and from there to the
 * matching std::function. An event that finds its delegate empty is dropped and not kept for
 * later, so a delegate has to be installed before the operation whose event it waits for.
 */
#pragma once
// The native library's voice services (rooms, voice messages, speech to text). The SDK centre owns the
// single instance; every construction initialises the native voice service and registers its nine
// callbacks, whose events Operate delivers to the delegates installed here, on the main thread.
//
// The forwards pass their arguments to CGameVoice + operation and throw EntryPointNotFound when it is
// missing. File paths handed to the library (savePath, voiceFilePath) must lie inside the persistent data
// folder (a relative path is taken inside it); any other path is refused with kPathRefused and the
// library is not called.
#include <functional>
#include <memory>
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

// SetMode takes a plain int, so a value needs an explicit cast: HighQuality is passed as 4, and 3
// has no enumerator.
enum class GameVoiceMode { RealTime = 0, Messages = 1, Translation = 2, HighQuality = 4 };
// Numbering starts at 1, so a zero-initialised value matches neither role.
enum class GameVoiceMemberRole { Anchor = 1, Audience = 2 };

// The function types list their arguments in the order Operate passes them. Join and status update
// have the same type, as have upload and download, so a delegate given to the wrong setter of such
// a pair still compiles. Texts are passed by const reference for the length of the call; a
// delegate that needs one later must keep its own copy.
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

    // The result of an operation whose file path lies outside the persistent data folder.
    static constexpr int kPathRefused = -6000;

    // CGameVoiceInit, then CGameVoiceSetCallback; throws EntryPointNotFound when either is missing.
    GameVoice();
    // The same, null when an entry point is missing.
    static std::shared_ptr<GameVoice> Create();

    // This and the next two return nothing; of the three, only ApplyMessageKey has an event of its
    // own to report a code.
    void SetOpenId(const std::string& openId);
    void Prepare();
    void ApplyMessageKey(int msTime);
    bool IsDefault();
    bool IsCompleteSuccess(int code);
    bool IsVoiceSuccess(int code);
    int SetMaxMessageLength(int msTime);
    // savePath has to name a file: an empty string or the data folder itself is refused just like
    // a path outside it.
    int StartRecording(const std::string& savePath);
    int StopRecording();
    int UploadRecordedFile(const std::string& savePath, int timeout);
    // Both of the first two arguments are strings, so swapping them compiles. The folder check
    // would then fall on the id: "abc" would be taken as a file inside the data folder and pass.
    int DownloadRecordedFile(const std::string& fileID, const std::string& savePath, int timeout);
    int PlayRecordedFile(const std::string& voiceFilePath);
    int StopPlayFile();
    // fileId is not treated as a path, so kPathRefused is never produced by this method itself.
    int SpeechToText(const std::string& fileId, int timeout, int language);
    int JoinTeamRoom(const std::string& roomName, int msTime);
    int JoinNationalRoom(const std::string& roomName, int msTime);
    int JoinFMRoom(const std::string& roomName, int msTime);
    // The room is named again on leaving; this class does not remember which rooms were joined.
    int QuitRoom(const std::string& roomName, int msTime);
    void SetMode(int mode);
    int GetMicLevel(bool fadeOut);
    int GetSpeakerLevel();
    int SetSpeakerVolume(int vol);
    int TestMic();
    int OpenMic();
    int CloseMic();
    int OpenSpeaker();
    int CloseSpeaker();

    // Main thread: delivers a voice event to the SDK centre's voice object.
    static void Operate(int eventType, int compleCode, const NativeText& roomName, int memberID,
                        const NativeText& filePath, const NativeText& fileID, int erroCode,
                        const NativeText& result);

    // The reference is to the stored delegate itself, so a later set shows through it; copy the
    // function to keep the old one. It may be empty. The other getters work the same way.
    const DidJoinRoom& DidJoinRoomCallback() const { return m_didJoinRoomCallback; }
    // A set replaces the earlier delegate, since there is one per event, and an empty function
    // switches delivery off. The field has no lock and Operate reads it on the main thread, so
    // delegates are to be set there too. This holds for the other setters as well.
    void SetDidJoinRoomCallback(DidJoinRoom callback) { m_didJoinRoomCallback = std::move(callback); }
    const DidStatusUpdate& DidStatusUpdateCallback() const { return m_didStatusUpdateCallback; }
    void SetDidStatusUpdateCallback(DidStatusUpdate callback) {
        m_didStatusUpdateCallback = std::move(callback);
    }
    const DidQuitRoom& DidQuitRoomCallback() const { return m_didQuitRoomCallback; }
    void SetDidQuitRoomCallback(DidQuitRoom callback) { m_didQuitRoomCallback = std::move(callback); }
    // The type and accessors spell Updload while the field spells Upload, so a text search for one
    // misses the other.
    const DidUpdloadFile& DidUpdloadFileCallback() const { return m_didUploadFileCallback; }
    void SetDidUpdloadFileCallback(DidUpdloadFile callback) { m_didUploadFileCallback = std::move(callback); }
    const DidDownloadFile& DidDownloadFileCallback() const { return m_didDownloadFileCallback; }
    void SetDidDownloadFileCallback(DidDownloadFile callback) {
        m_didDownloadFileCallback = std::move(callback);
    }
    // The field behind this pair is m_didPlayRecordFileCallback, without the "ed" of the
    // accessors.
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
    // Native callbacks (library threads).
    static void CGameVoiceDidJoinRoom(int compleCode, const char* roomName, int memberID);
    // The parameter lists of these callbacks have to match the function pointers that the native
    // CGameVoiceSetCallback takes, in type and in order.
    static void CGameVoiceDidStatusUpdate(int compleCode, const char* roomName, int memberID);
    static void CGameVoiceDidQuitRoom(int compleCode, const char* roomName);
    // These run on library threads, so they post their values and leave the delegates alone; only
    // Operate reads those.
    static void CGameVoiceDidUpdloadFile(int compleCode, const char* filePath, const char* fileID);
    static void CGameVoiceDidDownloadFile(int compleCode, const char* filePath, const char* fileID);
    static void CGameVoiceDidPlayRecordedFile(int compleCode, const char* filePath);
    static void CGameVoiceDidApplyMessageKey(int compleCode);
    static void CGameVoiceDidSpeechToText(int compleCode, const char* fileID, const char* result);
    static void CGameVoiceDidStreamSpeechToText(int compleCode, int erroCode, const char* result);

    // The leading :: picks the library's global function, which the member of the same name hides
    // inside the class. decltype reads only its signature and makes no call. The string names the
    // entry point, so it has to match exactly. Being static inline, the entry is shared by all
    // GameVoice objects and needs no definition in a .cpp file.
    static inline NativeEntry<decltype(::CGameVoiceInit)> CGameVoiceInit{"CGameVoiceInit"};
    static inline NativeEntry<decltype(::CGameVoiceSetCallback)> CGameVoiceSetCallback{
        "CGameVoiceSetCallback"};
    GAMEHOST_NATIVE_ENTRY(CGameVoiceSetOpenId)
    GAMEHOST_NATIVE_ENTRY(CGameVoicePrepare)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceApplyMessageKey)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceIsDefault)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceIsCompleteSuccess)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceIsVoiceSuccess)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceSetMaxMessageLength)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceStartRecording)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceStopRecording)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceUploadRecordedFile)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceDownloadRecordedFile)
    GAMEHOST_NATIVE_ENTRY(CGameVoicePlayRecordedFile)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceStopPlayFile)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceSpeechToText)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceJoinTeamRoom)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceJoinNationalRoom)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceJoinFMRoom)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceQuitRoom)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceSetMode)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceGetMicLevel)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceGetSpeakerLevel)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceSetSpeakerVolume)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceTestMic)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceOpenMic)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceCloseMic)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceOpenSpeaker)
    GAMEHOST_NATIVE_ENTRY(CGameVoiceCloseSpeaker)

    DidJoinRoom m_didJoinRoomCallback;
    // Like the other delegates, empty until its setter is called, and owned by this object: a new
    // GameVoice starts with none, so they have to be installed again.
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
