/*
 * kvocore: the sandbox platform SDK library (account, purchase, push, share, analytics, device, crash
 * reports, voice chat), a pure C interface loaded by name with dlopen.
 *
 * Conventions
 * - int is 32-bit; a boolean argument or flag result is an int, 1 or 0.
 * - String arguments are NUL-terminated UTF-8 and only read during the call; NULL reads as "".
 * - A char* result is UTF-8 allocated with malloc; the caller releases it with free. NULL means "none".
 * - Dictionary, cursor and key handles belong to the library; the caller never releases them. The
 *   library keeps the most recent KVOCORE_KEPT_DICTIONARIES dictionaries; an older or unknown handle
 *   reads as empty (no keys, NULL strings) instead of failing.
 * - Callbacks are called from the library's own worker thread, never from the caller's thread. String
 *   arguments of a callback are valid only while it runs.
 *
 * Index
 *   [Codes]  [Callback types]  [Account]  [Purchase]  [Device]  [Analytics]  [Push]  [Share]
 *   [Crash reports]  [Voice]  [Dictionaries]
 */
#ifndef KVOCORE_H
#define KVOCORE_H

#define KVOCORE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* [Codes] Result and completion codes of the library; 0 is success everywhere. */
enum {
    KVO_OK = 0,
    KVO_ERR_FAILED = 1,        /* default code of a failure the sandbox configuration asks for */
    KVO_ERR_BAD_ARGUMENT = 2,  /* a required string is empty or a number is out of range */
    KVO_ERR_FILE = 3,          /* a voice file cannot be read or written */
    KVO_ERR_NOT_FOUND = 4,     /* unknown product, voice file id or room */
    KVO_ERR_NOT_SIGNED_IN = 5, /* binding or purchase while nobody is signed in */
    KVO_ERR_STATE = 6          /* the call does not fit the current state (not recording, no room) */
};

/* The `from` of the logout-finished callback. */
enum { KVO_LOGOUT_FROM_GAME = 0, KVO_LOGOUT_FROM_SWITCH = 1 };

enum { KVOCORE_KEPT_DICTIONARIES = 16 };

/* Opaque handles of the dictionary reader. */
typedef struct KvoDictionary KvoDictionary;
typedef struct KvoCursor KvoCursor;
typedef struct KvoString KvoString;

/* [Callback types] */
typedef void (*CAccountDidLoginFinishedDelegate)(int errorCode, const char* error);
typedef void (*CAccountDidLoginCancelDelegate)(void);
typedef void (*CAccountDidLogoutFinishedDelegate)(int from);
typedef void (*CAccountDidBindingFinishedDelegate)(const char* result, int code);
typedef void (*CAccountDidInitFinishedDelegate)(int code);
typedef void (*CAccountDidCommentFinishedDelegate)(int code);
typedef void (*CAccountDidShareFinishedDelegate)(int code);

typedef void (*CPurchaseDidPurchaseFinishDelegate)(int errorCode, const char* error);
typedef void (*CPurchaseDidPurchaseCancelDelegate)(void);

typedef void (*CGameVoiceDidJoinRoomDelegate)(int compleCode, const char* roomName, int memberID);
typedef void (*CGameVoiceDidStatusUpdateDelegate)(int compleCode, const char* roomName, int memberID);
typedef void (*CGameVoiceDidQuitRoomDelegate)(int compleCode, const char* roomName);
typedef void (*CGameVoiceDidUpdloadFileDelegate)(int compleCode, const char* filePath, const char* fileID);
typedef void (*CGameVoiceDidDownloadFileDelegate)(int compleCode, const char* filePath, const char* fileID);
typedef void (*CGameVoiceDidPlayRecordedFileDelegate)(int compleCode, const char* filePath);
typedef void (*CGameVoiceDidApplyMessageKeyDelegate)(int compleCode);
typedef void (*CGameVoiceDidSpeechToTextDelegate)(int compleCode, const char* fileID, const char* result);
typedef void (*CGameVoiceDidStreamSpeechToTextDelegate)(int compleCode, int erroCode, const char* result);

/* [Account] */
KVOCORE_API void CAccountInit(void);
KVOCORE_API void CAccountSetCallback(CAccountDidLoginFinishedDelegate loginFinished,
                                     CAccountDidLoginCancelDelegate loginCancel,
                                     CAccountDidLogoutFinishedDelegate logoutFinished,
                                     CAccountDidBindingFinishedDelegate bindingFinished,
                                     CAccountDidInitFinishedDelegate initFinished,
                                     CAccountDidCommentFinishedDelegate commentFinished,
                                     CAccountDidShareFinishedDelegate shareFinished);
KVOCORE_API void CAccountPrepare(void);
KVOCORE_API void CAccountClean(void);
KVOCORE_API int CAccountIsDefault(void);
KVOCORE_API int CAccountHasUserCenter(void);
KVOCORE_API void CAccountGotoUserCenter(void);
KVOCORE_API int CAccountHasServiceCenter(void);
KVOCORE_API void CAccountGotoServiceCenter(void);
KVOCORE_API char* CAccountGetName(void);
KVOCORE_API char* CAccountGetId(void);
KVOCORE_API char* CAccountGetSessionId(void);
KVOCORE_API char* CAccountGetGender(void);
KVOCORE_API char* CAccountGetLocale(void);
KVOCORE_API char* CAccountGetEmail(void);
KVOCORE_API char* CAccountGetProfileImage(void);
KVOCORE_API char* CAccountGetChannelId(void);
KVOCORE_API char* CAccountGetChannelName(void);
KVOCORE_API char* CAccountGetAppId(void);
KVOCORE_API char* CAccountGetAppKey(void);
KVOCORE_API void CAccountLogin(void);
KVOCORE_API void CAccountLogout(void);
KVOCORE_API void CAccountSwtichAccount(void);
KVOCORE_API void CAccountGotoBBS(void);
KVOCORE_API void CAccountGotoComment(void);
KVOCORE_API void CAccountGotoEnterAPPCetner(void);
KVOCORE_API void CAccountShowToolbar(int visible);
KVOCORE_API void CAccountShowToolbarWithPlace(int visible, int place);
KVOCORE_API void CAccountShowDealView(void);
KVOCORE_API void CAccountBindingAccount(void);
KVOCORE_API char* CAccountGetOtherInfo(const char* key);
KVOCORE_API void CAccountSetOtherInfo(const char* key, const char* value);
KVOCORE_API void CAccountCallFuntionBegin(void);
KVOCORE_API void CAccountAddFunctionParam(const char* key, const char* value);
KVOCORE_API void CAccountCallFunction(const char* name);
KVOCORE_API void CAccountCallFunctionEnd(void);
KVOCORE_API void CAccountSetSyncParam(const char* key, const char* value);
KVOCORE_API char* CAccountGetSyncParam(const char* key);
KVOCORE_API KvoDictionary* CAccountGetAllSyncParam(void);
KVOCORE_API void CAccountCleanSyncParam(void);
KVOCORE_API int CAccountHasExitWindow(void);
KVOCORE_API void CAccountUseSDKExitWindow(void);

/* [Purchase] */
KVOCORE_API void CPurchaseInit(void);
KVOCORE_API void CPurchaseSetCallback(CPurchaseDidPurchaseFinishDelegate purchaseFinished,
                                      CPurchaseDidPurchaseCancelDelegate purchaseCancel);
KVOCORE_API void CPurchasePrepare(void);
KVOCORE_API int CPurchaseIsDefault(void);
KVOCORE_API void CPurchaseStartPurchase(void);
KVOCORE_API void CPurchaseSetDefaultPurchaseSDKByClassName(const char* className);
KVOCORE_API char* CPurchaseGetOtherInfo(const char* key);
KVOCORE_API void CPurchaseSetOtherInfo(const char* key, const char* value);
KVOCORE_API void CPurchaseCallFuntionBegin(void);
KVOCORE_API void CPurchaseAddFunctionParam(const char* key, const char* value);
KVOCORE_API void CPurchaseCallFunction(const char* name);
KVOCORE_API void CPurchaseCallFunctionEnd(void);
KVOCORE_API void CPurchaseSetSyncParam(const char* key, const char* value);
KVOCORE_API char* CPurchaseGetSyncParam(const char* key);
KVOCORE_API void CPurchaseCleanSyncParam(void);
KVOCORE_API void CPurchaseRequestLocalPrice(const char* key);

/* [Device] */
KVOCORE_API int CDeviceHasNotchInScreen(void);
KVOCORE_API int CDeviceGetNotchWidth(void);
KVOCORE_API int CDeviceGetNotchHeight(void);
KVOCORE_API char* CDeviceGetAppVersion(void);
KVOCORE_API char* CDeviceGetAppBuild(void);
KVOCORE_API char* CDeviceGetObbPath(void);
KVOCORE_API char* CDeviceGetAndroidId(void);

/* [Analytics] */
KVOCORE_API char* CGameAnalysisPrepare(void);
KVOCORE_API char* CGameAnalysisGetOtherInfo(const char* key);
KVOCORE_API void CGameAnalysisSetOtherInfo(const char* key, const char* value);
KVOCORE_API void CGameAnalysisCommit(void);

/* [Push] */
KVOCORE_API void CPushPrepare(void);
KVOCORE_API void CPushSetOtherInfo(const char* key, const char* value);
KVOCORE_API void CPushCallFuntionBegin(void);
KVOCORE_API void CPushAddFunctionParam(const char* key, const char* value);
KVOCORE_API void CPushCallFunction(const char* name);
KVOCORE_API void CPushCallFunctionEnd(void);
KVOCORE_API void CPushCancelPush(const char* key);
KVOCORE_API void CPushLocalPush(const char* key, const char* content, const char* time, int pushType,
                                int repeatUnit);

/* [Share] */
KVOCORE_API void CSharePrepare(void);
KVOCORE_API void CShareShareText(const char* text, int scene);
KVOCORE_API void CShareShareImage(const char* shareImage, const char* thumbImage, const char* tagName,
                                  const char* description, const char* title, const char* messageExt,
                                  const char* action, int scene, int shareType);
KVOCORE_API void CShareShareMusicURL(const char* musicURL, const char* dataURL, const char* description,
                                     const char* title, const char* thumbImage, int scene);
KVOCORE_API void CShareShareVideoURL(const char* videoURL, const char* description, const char* title,
                                     const char* thumbImage, int scene);
KVOCORE_API void CShareShareLinkURL(const char* urlstring, const char* tagName, const char* description,
                                    const char* title, const char* thumbImage, int scene);

/* [Crash reports] */
KVOCORE_API void CBugReportPrepare(void);
KVOCORE_API void CBugReportSetUserIdentifier(const char* userId);
KVOCORE_API void CBugReportSetUserValue(const char* key, const char* value);
KVOCORE_API void CBugReportSetTag(int tag);
KVOCORE_API void CBugReportReportExceptionWithCategory(int category, const char* name, const char* reason,
                                                       const char* callStack, const char* extraInfo,
                                                       int terminate);

/* [Voice] Calls that answer through a callback return KVO_OK once accepted. */
KVOCORE_API void CGameVoiceInit(void);
KVOCORE_API void CGameVoiceSetCallback(
    CGameVoiceDidJoinRoomDelegate joinRoom, CGameVoiceDidStatusUpdateDelegate statusUpdate,
    CGameVoiceDidQuitRoomDelegate quitRoom, CGameVoiceDidUpdloadFileDelegate uploadFile,
    CGameVoiceDidDownloadFileDelegate downloadFile, CGameVoiceDidPlayRecordedFileDelegate playRecordedFile,
    CGameVoiceDidApplyMessageKeyDelegate applyMessageKey, CGameVoiceDidSpeechToTextDelegate speechToText,
    CGameVoiceDidStreamSpeechToTextDelegate streamSpeechToText);
KVOCORE_API void CGameVoiceSetOpenId(const char* openId);
KVOCORE_API void CGameVoicePrepare(void);
KVOCORE_API void CGameVoiceApplyMessageKey(int msTime);
KVOCORE_API int CGameVoiceIsDefault(void);
KVOCORE_API int CGameVoiceIsCompleteSuccess(int code);
KVOCORE_API int CGameVoiceIsVoiceSuccess(int code);
KVOCORE_API int CGameVoiceSetMaxMessageLength(int msTime);
KVOCORE_API int CGameVoiceStartRecording(const char* savePath);
KVOCORE_API int CGameVoiceStopRecording(void);
KVOCORE_API int CGameVoiceUploadRecordedFile(const char* savePath, int timeout);
KVOCORE_API int CGameVoiceDownloadRecordedFile(const char* fileID, const char* savePath, int timeout);
KVOCORE_API int CGameVoicePlayRecordedFile(const char* voiceFilePath);
KVOCORE_API int CGameVoiceStopPlayFile(void);
KVOCORE_API int CGameVoiceSpeechToText(const char* fileId, int timeout, int language);
KVOCORE_API int CGameVoiceJoinTeamRoom(const char* roomName, int msTime);
KVOCORE_API int CGameVoiceJoinNationalRoom(const char* roomName, int msTime);
KVOCORE_API int CGameVoiceJoinFMRoom(const char* roomName, int msTime);
KVOCORE_API int CGameVoiceQuitRoom(const char* roomName, int msTime);
KVOCORE_API void CGameVoiceSetMode(int mode);
KVOCORE_API int CGameVoiceGetMicLevel(int fadeOut);
KVOCORE_API int CGameVoiceGetSpeakerLevel(void);
KVOCORE_API int CGameVoiceSetSpeakerVolume(int vol);
KVOCORE_API int CGameVoiceTestMic(void);
KVOCORE_API int CGameVoiceOpenMic(void);
KVOCORE_API int CGameVoiceCloseMic(void);
KVOCORE_API int CGameVoiceOpenSpeaker(void);
KVOCORE_API int CGameVoiceCloseSpeaker(void);

/* [Dictionaries] Read with: cursor = CDictionayAllKeys(d); while (CDictionayHasNext(d, cursor) == 1)
 * { key = CDictionayNextKey(d, cursor); text = Safe2String(key);
 *   value = CDictionayNextStringValue(d, cursor, key); } */
KVOCORE_API KvoCursor* CDictionayAllKeys(KvoDictionary* dict);
KVOCORE_API int CDictionayHasNext(KvoDictionary* dict, KvoCursor* cursor);
KVOCORE_API KvoString* CDictionayNextKey(KvoDictionary* dict, KvoCursor* cursor);
KVOCORE_API char* CDictionayNextStringValue(KvoDictionary* dict, KvoCursor* cursor, KvoString* key);
KVOCORE_API char* Safe2String(KvoString* text);

#ifdef __cplusplus
}
#endif

#endif /* KVOCORE_H */
