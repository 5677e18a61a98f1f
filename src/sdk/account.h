#pragma once
// The scripts' door to the platform SDK's account services. The SDK centre owns the single instance;
// every construction initialises the native account service and registers its seven callbacks.
// Native callbacks run on the library's threads and only post events; Operate delivers them to the
// delegates installed here, on the main thread.
//
// The forwards pass their arguments to the entry point of the same name (CAccount + operation) and
// throw EntryPointNotFound when it is missing. Flags are true only for exactly 1; texts are copied.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kvocore.h"
#include "sdk/error.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

class Account {
  public:
    static constexpr const char* KVOCoreDLL = "kvocore";

    using DidLoginFinished = std::function<void(const ErrorPtr& error)>;
    using DidLoginCancel = std::function<void()>;
    using DidLogoutFinished = std::function<void(int from)>;
    using DidBindingFinished = std::function<void(const ErrorPtr& error)>;
    using DidInitFinished = std::function<void(int code)>;
    using DidCommentFinished = std::function<void(int code)>;
    using DidShareFinished = std::function<void(int code)>;

    // CAccountInit, then CAccountSetCallback; throws EntryPointNotFound when either is missing.
    Account();
    // The same, null when an entry point is missing.
    static std::shared_ptr<Account> Create();

    void Prepare();
    void Clean();
    bool IsDefault();
    bool HasUserCenter();
    void GotoUserCenter();
    bool HasServiceCenter();
    void GotoServiceCenter();
    NativeText Name();
    NativeText Id();
    NativeText SessionId();
    NativeText Gender();
    NativeText Locale();
    NativeText Email();
    NativeText ProfileImage();
    NativeText ChannelId();
    NativeText ChannelName();
    NativeText AppId();
    NativeText AppKey();
    // Outcome through DidLoginFinished or DidLoginCancel.
    void Login();
    // Outcome through DidLogoutFinished.
    void Logout();
    void SwtichAccount();
    void GotoBBS();
    void GotoComment();
    void GotoEnterAPPCetner();
    void ShowToolbar(bool visible);
    void ShowToolbar(bool visible, int place);
    void ShowDealView();
    // Outcome through DidBindingFinished.
    void BindingAccount();
    NativeText GetOtherInfo(const std::string& key);
    void SetOtherInfo(const std::string& key, const std::string& value);
    // The generic call: CallFuntionBegin, any AddFunctionParam, CallFunction, CallFunctionEnd. The bridge
    // keeps no state between them.
    void CallFuntionBegin();
    void AddFunctionParam(const std::string& key, const std::string& value);
    void CallFunction(const std::string& name);
    void CallFunctionEnd();
    void SetSyncParam(const std::string& key, const std::string& value);
    NativeText GetSyncParam(const std::string& key);
    std::map<std::string, std::string> GetAllSyncParam();
    void CleanSyncParam();
    bool HasExitWindow();
    void UseSDKExitWindow();

    // Main thread: delivers an account event to the SDK centre's account object.
    static void Operate(ErrorPtr kvoError, int logoutFrom, int eventType);

    const DidLoginFinished& DidLoginFinishedCallback() const { return m_didLoginFinished; }
    void SetDidLoginFinishedCallback(DidLoginFinished callback) { m_didLoginFinished = std::move(callback); }
    const DidLoginCancel& DidLoginCancelCallback() const { return m_didLoginCancel; }
    void SetDidLoginCancelCallback(DidLoginCancel callback) { m_didLoginCancel = std::move(callback); }
    const DidLogoutFinished& DidLogoutFinishedCallback() const { return m_didLogoutFinished; }
    void SetDidLogoutFinishedCallback(DidLogoutFinished callback) {
        m_didLogoutFinished = std::move(callback);
    }
    const DidBindingFinished& DidBindingFinishedCallback() const { return m_didBindingFinished; }
    void SetDidBindingFinishedCallback(DidBindingFinished callback) {
        m_didBindingFinished = std::move(callback);
    }
    const DidInitFinished& DidInitFinishedCallback() const { return m_didInitFinished; }
    void SetDidInitFinishedCallback(DidInitFinished callback) { m_didInitFinished = std::move(callback); }
    const DidCommentFinished& DidCommentFinishedCallback() const { return m_didCommentFinished; }
    void SetDidCommentFinishedCallback(DidCommentFinished callback) {
        m_didCommentFinished = std::move(callback);
    }
    const DidShareFinished& DidShareFinishedCallback() const { return m_didShareFinished; }
    void SetDidShareFinishedCallback(DidShareFinished callback) { m_didShareFinished = std::move(callback); }

  private:
    // Native callbacks (library threads).
    static void CAccountDidLoginFinished(int errorCode, const char* error);
    static void CAccountDidLoginCancel();
    static void CAccountDidLogoutFinished(int from);
    static void CAccountDidBindingFinished(const char* result, int code);
    static void CAccountDidInitFinished(int code);
    static void CAccountDidCommentFinished(int code);
    static void CAccountDidShareFinished(int code);

    static inline NativeEntry<decltype(::CAccountInit)> CAccountInit{"CAccountInit"};
    static inline NativeEntry<decltype(::CAccountSetCallback)> CAccountSetCallback{"CAccountSetCallback"};
    GAMEHOST_NATIVE_ENTRY(CAccountPrepare)
    GAMEHOST_NATIVE_ENTRY(CAccountClean)
    GAMEHOST_NATIVE_ENTRY(CAccountIsDefault)
    GAMEHOST_NATIVE_ENTRY(CAccountHasUserCenter)
    GAMEHOST_NATIVE_ENTRY(CAccountGotoUserCenter)
    GAMEHOST_NATIVE_ENTRY(CAccountHasServiceCenter)
    GAMEHOST_NATIVE_ENTRY(CAccountGotoServiceCenter)
    GAMEHOST_NATIVE_ENTRY(CAccountGetName)
    GAMEHOST_NATIVE_ENTRY(CAccountGetId)
    GAMEHOST_NATIVE_ENTRY(CAccountGetSessionId)
    GAMEHOST_NATIVE_ENTRY(CAccountGetGender)
    GAMEHOST_NATIVE_ENTRY(CAccountGetLocale)
    GAMEHOST_NATIVE_ENTRY(CAccountGetEmail)
    GAMEHOST_NATIVE_ENTRY(CAccountGetProfileImage)
    GAMEHOST_NATIVE_ENTRY(CAccountGetChannelId)
    GAMEHOST_NATIVE_ENTRY(CAccountGetChannelName)
    GAMEHOST_NATIVE_ENTRY(CAccountGetAppId)
    GAMEHOST_NATIVE_ENTRY(CAccountGetAppKey)
    GAMEHOST_NATIVE_ENTRY(CAccountLogin)
    GAMEHOST_NATIVE_ENTRY(CAccountLogout)
    GAMEHOST_NATIVE_ENTRY(CAccountSwtichAccount)
    GAMEHOST_NATIVE_ENTRY(CAccountGotoBBS)
    GAMEHOST_NATIVE_ENTRY(CAccountGotoComment)
    GAMEHOST_NATIVE_ENTRY(CAccountGotoEnterAPPCetner)
    GAMEHOST_NATIVE_ENTRY(CAccountShowToolbar)
    GAMEHOST_NATIVE_ENTRY(CAccountShowToolbarWithPlace)
    GAMEHOST_NATIVE_ENTRY(CAccountShowDealView)
    GAMEHOST_NATIVE_ENTRY(CAccountBindingAccount)
    GAMEHOST_NATIVE_ENTRY(CAccountGetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CAccountSetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CAccountCallFuntionBegin)
    GAMEHOST_NATIVE_ENTRY(CAccountAddFunctionParam)
    GAMEHOST_NATIVE_ENTRY(CAccountCallFunction)
    GAMEHOST_NATIVE_ENTRY(CAccountCallFunctionEnd)
    GAMEHOST_NATIVE_ENTRY(CAccountSetSyncParam)
    GAMEHOST_NATIVE_ENTRY(CAccountGetSyncParam)
    GAMEHOST_NATIVE_ENTRY(CAccountGetAllSyncParam)
    GAMEHOST_NATIVE_ENTRY(CAccountCleanSyncParam)
    GAMEHOST_NATIVE_ENTRY(CAccountHasExitWindow)
    GAMEHOST_NATIVE_ENTRY(CAccountUseSDKExitWindow)

    DidLoginFinished m_didLoginFinished;
    DidLoginCancel m_didLoginCancel;
    DidLogoutFinished m_didLogoutFinished;
    DidBindingFinished m_didBindingFinished;
    DidInitFinished m_didInitFinished;
    DidCommentFinished m_didCommentFinished;
    DidShareFinished m_didShareFinished;
};

}  // namespace Kvo
