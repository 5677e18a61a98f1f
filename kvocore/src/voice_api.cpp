// Voice entry points: rooms, microphone and speaker, recorded messages and speech to text.
//
// A call that answers through a callback returns KVO_OK once its arguments are accepted; the callback
// carries the completion code (the configured code when the configuration fails the call, nothing when
// it cancels it). A call without a callback returns its code directly.

#include <functional>
#include <memory>

#include "kvocore.h"
#include "sandbox.h"
#include "voice_file.h"

namespace {

using kvocore::Arg;
using kvocore::CallResult;
using kvocore::CallRule;
using kvocore::Sandbox;
using kvocore::VoiceCallbacks;
using kvocore::VoiceState;

constexpr int kTranslationMode = 2;

// The code a refused call without callback returns.
int RefusedCode(const CallRule& rule) {
    return rule.result == CallResult::kFail ? rule.code : KVO_ERR_FAILED;
}

// Runs `change(voice)` under the lock and returns its code, or the refusal code of `entryPoint`.
template <class Change>
int Direct(const char* entryPoint, Change change) {
    Sandbox& sb = Sandbox::Get();
    const CallRule rule = sb.Rule(entryPoint);
    if (rule.result != CallResult::kOk) return RefusedCode(rule);
    std::lock_guard lock(sb.mutex);
    return change(sb.voice);
}

// Posts the answer of an asynchronous call. On the worker, `decide(voice)` runs under the lock, makes the
// call's effect and returns its completion code; `report(callbacks, code)` then runs without the lock. A
// failing configuration skips `decide` and reports the configured code; a cancel posts nothing.
template <class Report>
int Answer(const char* entryPoint, std::function<int(VoiceState&)> decide, Report report) {
    Sandbox& sb = Sandbox::Get();
    const CallRule rule = sb.Rule(entryPoint);
    if (rule.result == CallResult::kCancel) return KVO_OK;
    sb.After(entryPoint, [rule, decide = std::move(decide), report] {
        Sandbox& sb = Sandbox::Get();
        VoiceCallbacks cb;
        int code = rule.code;
        {
            std::lock_guard lock(sb.mutex);
            if (rule.result == CallResult::kOk) code = decide(sb.voice);
            cb = sb.voice.callbacks;
        }
        report(cb, code);
    });
    return KVO_OK;
}

// Tells every room the user is in that the user's status changed.
void PostStatusUpdates(const char* entryPoint, const VoiceState& voice) {
    Sandbox& sb = Sandbox::Get();
    const int member = sb.config.voice.memberId;
    for (const std::string& room : voice.rooms) {
        sb.After(entryPoint, [room, member] {
            Sandbox& sb = Sandbox::Get();
            CGameVoiceDidStatusUpdateDelegate fn;
            {
                std::lock_guard lock(sb.mutex);
                fn = sb.voice.callbacks.statusUpdate;
            }
            if (fn) fn(KVO_OK, room.c_str(), member);
        });
    }
}

int JoinRoom(const char* entryPoint, const char* roomName) {
    const std::string room(Arg(roomName));
    if (room.empty()) return KVO_ERR_BAD_ARGUMENT;
    const int member = Sandbox::Get().config.voice.memberId;
    return Answer(
        entryPoint,
        [room](VoiceState& voice) {
            voice.rooms.insert(room);
            return KVO_OK;
        },
        [room, member](const VoiceCallbacks& cb, int code) {
            if (cb.joinRoom) cb.joinRoom(code, room.c_str(), code == KVO_OK ? member : 0);
        });
}

}  // namespace

extern "C" {

// The sandbox's voice service needs no set-up.
void CGameVoiceInit(void) {
    kvocore::Trace(__func__);
}
void CGameVoicePrepare(void) {
    kvocore::Trace(__func__);
}

void CGameVoiceSetCallback(
    CGameVoiceDidJoinRoomDelegate joinRoom, CGameVoiceDidStatusUpdateDelegate statusUpdate,
    CGameVoiceDidQuitRoomDelegate quitRoom, CGameVoiceDidUpdloadFileDelegate uploadFile,
    CGameVoiceDidDownloadFileDelegate downloadFile, CGameVoiceDidPlayRecordedFileDelegate playRecordedFile,
    CGameVoiceDidApplyMessageKeyDelegate applyMessageKey, CGameVoiceDidSpeechToTextDelegate speechToText,
    CGameVoiceDidStreamSpeechToTextDelegate streamSpeechToText) {
    kvocore::Trace(__func__);
    kvocore::ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.voice.callbacks = {joinRoom,        statusUpdate, quitRoom,
                              uploadFile,      downloadFile, playRecordedFile,
                              applyMessageKey, speechToText, streamSpeechToText};
    });
}

// The sandbox serves any player, so the open id is accepted and not checked.
void CGameVoiceSetOpenId(const char* openId) {
    kvocore::Trace(__func__, {{"openId", kvocore::Arg(openId)}});
}

void CGameVoiceSetMode(int mode) {
    kvocore::Trace(__func__, {{"mode", mode}});
    kvocore::ChangeUnlessRefused(__func__, [&](Sandbox& sb) { sb.voice.mode = mode; });
}

void CGameVoiceApplyMessageKey(int msTime) {
    kvocore::Trace(__func__, {{"msTime", msTime}});
    Answer(
        __func__, [](VoiceState&) { return KVO_OK; },
        [](const VoiceCallbacks& cb, int code) {
            if (cb.applyMessageKey) cb.applyMessageKey(code);
        });
}

int CGameVoiceIsDefault(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    return sb.Refuses(__func__) ? 0 : sb.config.voice.isDefault;
}

int CGameVoiceIsCompleteSuccess(int code) {
    kvocore::Trace(__func__, {{"code", code}});
    return !Sandbox::Get().Refuses(__func__) && code == KVO_OK;
}
int CGameVoiceIsVoiceSuccess(int code) {
    kvocore::Trace(__func__, {{"code", code}});
    return !Sandbox::Get().Refuses(__func__) && code == KVO_OK;
}

int CGameVoiceSetMaxMessageLength(int msTime) {
    kvocore::Trace(__func__, {{"msTime", msTime}});
    return Direct(__func__, [msTime](VoiceState&) {
        // Stand-in messages have no length to cut, so only the argument is checked.
        return msTime > 0 ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
    });
}

int CGameVoiceStartRecording(const char* savePath) {
    kvocore::Trace(__func__, {{"savePath", kvocore::Arg(savePath)}});
    return Direct(__func__, [path = std::string(Arg(savePath))](VoiceState& voice) {
        if (path.empty()) return KVO_ERR_BAD_ARGUMENT;
        if (voice.recording) return KVO_ERR_STATE;
        voice.recording = true;
        voice.recordingPath = path;
        return KVO_OK;
    });
}

// Writes the message file; in translation mode the text of the message follows as a stream result.
int CGameVoiceStopRecording(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        if (!voice.recording) return KVO_ERR_STATE;
        voice.recording = false;
        if (!kvocore::WriteVoiceFile(voice.recordingPath, kvocore::kVoiceMessage)) return KVO_ERR_FILE;
        if (voice.mode == kTranslationMode) {
            Sandbox& sb = Sandbox::Get();
            const std::string text = sb.config.voice.speechText;
            sb.After("CGameVoiceStopRecording", [text] {
                Sandbox& sb = Sandbox::Get();
                CGameVoiceDidStreamSpeechToTextDelegate fn;
                {
                    std::lock_guard lock(sb.mutex);
                    fn = sb.voice.callbacks.streamSpeechToText;
                }
                if (fn) fn(KVO_OK, KVO_OK, text.c_str());
            });
        }
        return KVO_OK;
    });
}

int CGameVoiceUploadRecordedFile(const char* savePath, int timeout) {
    kvocore::Trace(__func__, {{"savePath", kvocore::Arg(savePath)}, {"timeout", timeout}});
    const std::string path(Arg(savePath));
    if (path.empty()) return KVO_ERR_BAD_ARGUMENT;
    auto content = kvocore::ReadVoiceFile(path);
    if (!content) return KVO_ERR_FILE;
    auto fileId = std::make_shared<std::string>();
    return Answer(
        __func__,
        [content = *content, fileId](VoiceState& voice) {
            *fileId = "sandbox-voice-" + std::to_string(++voice.lastFileId);
            voice.uploads[*fileId] = content;
            return KVO_OK;
        },
        [path, fileId](const VoiceCallbacks& cb, int code) {
            if (cb.uploadFile) cb.uploadFile(code, path.c_str(), fileId->c_str());
        });
}

int CGameVoiceDownloadRecordedFile(const char* fileID, const char* savePath, int timeout) {
    kvocore::Trace(
        __func__,
        {{"fileID", kvocore::Arg(fileID)}, {"savePath", kvocore::Arg(savePath)}, {"timeout", timeout}});
    const std::string id(Arg(fileID));
    const std::string path(Arg(savePath));
    if (id.empty() || path.empty()) return KVO_ERR_BAD_ARGUMENT;
    return Answer(
        __func__,
        [id, path](VoiceState& voice) {
            auto it = voice.uploads.find(id);
            if (it == voice.uploads.end()) return KVO_ERR_NOT_FOUND;
            return kvocore::WriteVoiceFile(path, it->second) ? KVO_OK : KVO_ERR_FILE;
        },
        [id, path](const VoiceCallbacks& cb, int code) {
            if (cb.downloadFile) cb.downloadFile(code, path.c_str(), id.c_str());
        });
}

// The callback tells that playback ended; a stop or a newer playback silences it.
int CGameVoicePlayRecordedFile(const char* voiceFilePath) {
    kvocore::Trace(__func__, {{"voiceFilePath", kvocore::Arg(voiceFilePath)}});
    const std::string path(Arg(voiceFilePath));
    if (path.empty()) return KVO_ERR_BAD_ARGUMENT;
    if (!kvocore::ReadVoiceFile(path)) return KVO_ERR_FILE;
    Sandbox& sb = Sandbox::Get();
    std::uint64_t playback;
    {
        std::lock_guard lock(sb.mutex);
        playback = ++sb.voice.playback;
    }
    auto silenced = std::make_shared<bool>(false);
    return Answer(
        __func__,
        [playback, silenced](VoiceState& voice) {
            *silenced = voice.playback != playback;
            return KVO_OK;
        },
        [path, silenced](const VoiceCallbacks& cb, int code) {
            if (cb.playRecordedFile && !*silenced) cb.playRecordedFile(code, path.c_str());
        });
}

int CGameVoiceStopPlayFile(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        ++voice.playback;
        return KVO_OK;
    });
}

int CGameVoiceSpeechToText(const char* fileId, int timeout, int language) {
    kvocore::Trace(__func__,
                   {{"fileId", kvocore::Arg(fileId)}, {"timeout", timeout}, {"language", language}});
    const std::string id(Arg(fileId));
    if (id.empty()) return KVO_ERR_BAD_ARGUMENT;
    const std::string text = Sandbox::Get().config.voice.speechText;
    return Answer(
        __func__, [id](VoiceState& voice) { return voice.uploads.count(id) ? KVO_OK : KVO_ERR_NOT_FOUND; },
        [id, text](const VoiceCallbacks& cb, int code) {
            if (cb.speechToText) cb.speechToText(code, id.c_str(), code == KVO_OK ? text.c_str() : "");
        });
}

int CGameVoiceJoinTeamRoom(const char* roomName, int msTime) {
    kvocore::Trace(__func__, {{"roomName", kvocore::Arg(roomName)}, {"msTime", msTime}});
    return JoinRoom(__func__, roomName);
}
int CGameVoiceJoinNationalRoom(const char* roomName, int msTime) {
    kvocore::Trace(__func__, {{"roomName", kvocore::Arg(roomName)}, {"msTime", msTime}});
    return JoinRoom(__func__, roomName);
}
int CGameVoiceJoinFMRoom(const char* roomName, int msTime) {
    kvocore::Trace(__func__, {{"roomName", kvocore::Arg(roomName)}, {"msTime", msTime}});
    return JoinRoom(__func__, roomName);
}

int CGameVoiceQuitRoom(const char* roomName, int msTime) {
    kvocore::Trace(__func__, {{"roomName", kvocore::Arg(roomName)}, {"msTime", msTime}});
    const std::string room(Arg(roomName));
    if (room.empty()) return KVO_ERR_BAD_ARGUMENT;
    return Answer(
        __func__,
        [room](VoiceState& voice) {
            if (!voice.rooms.erase(room)) return KVO_ERR_NOT_FOUND;
            if (voice.rooms.empty()) voice.micOpen = false;
            return KVO_OK;
        },
        [room](const VoiceCallbacks& cb, int code) {
            if (cb.quitRoom) cb.quitRoom(code, room.c_str());
        });
}

int CGameVoiceGetMicLevel(int fadeOut) {
    kvocore::Trace(__func__, {{"fadeOut", fadeOut}});
    Sandbox& sb = Sandbox::Get();
    if (sb.Refuses(__func__)) return 0;
    std::lock_guard lock(sb.mutex);
    return sb.voice.micOpen ? sb.config.voice.micLevel : 0;
}

int CGameVoiceGetSpeakerLevel(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    if (sb.Refuses(__func__)) return 0;
    std::lock_guard lock(sb.mutex);
    return sb.voice.speakerOpen ? sb.voice.speakerVolume : 0;
}

int CGameVoiceSetSpeakerVolume(int vol) {
    kvocore::Trace(__func__, {{"vol", vol}});
    return Direct(__func__, [vol](VoiceState& voice) {
        if (vol < 0) return KVO_ERR_BAD_ARGUMENT;
        voice.speakerVolume = vol;
        return KVO_OK;
    });
}

int CGameVoiceTestMic(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState&) { return KVO_OK; });
}

// The microphone works only inside a room; opening or closing it updates the user's status there.
int CGameVoiceOpenMic(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        if (voice.rooms.empty()) return KVO_ERR_STATE;
        voice.micOpen = true;
        PostStatusUpdates("CGameVoiceOpenMic", voice);
        return KVO_OK;
    });
}

int CGameVoiceCloseMic(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        voice.micOpen = false;
        PostStatusUpdates("CGameVoiceCloseMic", voice);
        return KVO_OK;
    });
}

int CGameVoiceOpenSpeaker(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        voice.speakerOpen = true;
        return KVO_OK;
    });
}

int CGameVoiceCloseSpeaker(void) {
    kvocore::Trace(__func__);
    return Direct(__func__, [](VoiceState& voice) {
        voice.speakerOpen = false;
        return KVO_OK;
    });
}

}  // extern "C"
