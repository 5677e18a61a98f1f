/*
 * Bridges the game and the native account SDK. Requests go straight out through imported C entry
 * points, with flags passed as integers and texts as C strings. Results come back through static
 * callbacks, which do not invoke the game's delegates themselves: each posts an error object, an
 * integer and an event type to SDKSyncEvent. Operate takes the same three values, looks up the
 * current account in SDKCenter and invokes the delegate that belongs to the event type. The
 * integer is a logout origin for one event and a status code for others.
 */
#include "sdk/account.h"

#include <string>
#include <string_view>

#include "engine/engine_log.h"
#include "sdk/native_callback.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_helper.h"
#include "sdk/sdk_sync_event.h"

namespace Kvo {

using engine::EngineLog;

Account::Account() {
    CAccountInit.Call();
    // The callbacks are static functions without an object attached, which is why Operate has to
    // look the account up again. They are passed by position, and the logout, init, comment and
    // share callbacks share one signature, so their order needs care: swapping two of them leaves
    // the argument types unchanged.
    CAccountSetCallback.Call(&CAccountDidLoginFinished, &CAccountDidLoginCancel, &CAccountDidLogoutFinished,
                             &CAccountDidBindingFinished, &CAccountDidInitFinished,
                             &CAccountDidCommentFinished, &CAccountDidShareFinished);
}

std::shared_ptr<Account> Account::Create() {
    // Only a missing native entry point becomes a null result; another exception thrown during
    // construction passes on to the caller.
    try {
        return std::make_shared<Account>();
    } catch (const EntryPointNotFound& e) {
        EngineLog::Error(e.what());
        return nullptr;
    }
}

void Account::Prepare() {
    CAccountPrepare.Call();
}
void Account::Clean() {
    CAccountClean.Call();
}
bool Account::IsDefault() {
    // Native flags arrive as integers and only exactly 1 counts as true; 0, 2 or -1 all read as
    // false. The other yes/no queries follow the same rule.
    return CAccountIsDefault.Call() == 1;
}
bool Account::HasUserCenter() {
    return CAccountHasUserCenter.Call() == 1;
}
void Account::GotoUserCenter() {
    CAccountGotoUserCenter.Call();
}
bool Account::HasServiceCenter() {
    return CAccountHasServiceCenter.Call() == 1;
}
void Account::GotoServiceCenter() {
    CAccountGotoServiceCenter.Call();
}
NativeText Account::Name() {
    return TakeNativeText(CAccountGetName.Call());
}
NativeText Account::Id() {
    return TakeNativeText(CAccountGetId.Call());
}
NativeText Account::SessionId() {
    return TakeNativeText(CAccountGetSessionId.Call());
}
NativeText Account::Gender() {
    return TakeNativeText(CAccountGetGender.Call());
}
NativeText Account::Locale() {
    return TakeNativeText(CAccountGetLocale.Call());
}
NativeText Account::Email() {
    return TakeNativeText(CAccountGetEmail.Call());
}
NativeText Account::ProfileImage() {
    return TakeNativeText(CAccountGetProfileImage.Call());
}
NativeText Account::ChannelId() {
    return TakeNativeText(CAccountGetChannelId.Call());
}
NativeText Account::ChannelName() {
    return TakeNativeText(CAccountGetChannelName.Call());
}
NativeText Account::AppId() {
    return TakeNativeText(CAccountGetAppId.Call());
}
NativeText Account::AppKey() {
    return TakeNativeText(CAccountGetAppKey.Call());
}
void Account::Login() {
    CAccountLogin.Call();
}
void Account::Logout() {
    CAccountLogout.Call();
}
void Account::SwtichAccount() {
    CAccountSwtichAccount.Call();
}
void Account::GotoBBS() {
    CAccountGotoBBS.Call();
}
void Account::GotoComment() {
    CAccountGotoComment.Call();
}
void Account::GotoEnterAPPCetner() {
    CAccountGotoEnterAPPCetner.Call();
}
void Account::ShowToolbar(bool visible) {
    CAccountShowToolbar.Call(visible ? 1 : 0);
}
void Account::ShowToolbar(bool visible, int place) {
    // The placed variant has its own native entry point, so it does not go through the
    // one-argument overload.
    CAccountShowToolbarWithPlace.Call(visible ? 1 : 0, place);
}
void Account::ShowDealView() {
    CAccountShowDealView.Call();
}
void Account::BindingAccount() {
    CAccountBindingAccount.Call();
}
NativeText Account::GetOtherInfo(const std::string& key) {
    // The key is lent through c_str, so the pointer stays valid only while the caller's string is
    // alive and unchanged, and the native side sees the text up to the first NUL.
    return TakeNativeText(CAccountGetOtherInfo.Call(key.c_str()));
}
void Account::SetOtherInfo(const std::string& key, const std::string& value) {
    CAccountSetOtherInfo.Call(key.c_str(), value.c_str());
}
void Account::CallFuntionBegin() {
    // Beginning, parameters, name and end each cross to the native side at once as separate calls.
    // Nothing is collected or checked here, so the order is entirely the caller's.
    CAccountCallFuntionBegin.Call();
}
void Account::AddFunctionParam(const std::string& key, const std::string& value) {
    CAccountAddFunctionParam.Call(key.c_str(), value.c_str());
}
void Account::CallFunction(const std::string& name) {
    CAccountCallFunction.Call(name.c_str());
}
void Account::CallFunctionEnd() {
    CAccountCallFunctionEnd.Call();
}
void Account::SetSyncParam(const std::string& key, const std::string& value) {
    CAccountSetSyncParam.Call(key.c_str(), value.c_str());
}
NativeText Account::GetSyncParam(const std::string& key) {
    return TakeNativeText(CAccountGetSyncParam.Call(key.c_str()));
}
std::map<std::string, std::string> Account::GetAllSyncParam() {
    EngineLog::Warning("===-GetAllSyncParam 11111");
    EngineLog::Warning("GetAllSyncParam 2222");
    // The native side hands over the whole set as one value, which ParseDictionary turns into the
    // map.
    return SDKHelper::ParseDictionary(CAccountGetAllSyncParam.Call());
}
void Account::CleanSyncParam() {
    CAccountCleanSyncParam.Call();
}
bool Account::HasExitWindow() {
    return CAccountHasExitWindow.Call() == 1;
}
void Account::UseSDKExitWindow() {
    CAccountUseSDKExitWindow.Call();
}

// The texts of the callbacks can carry what the SDK hands over on success (tokens, account data), so
// they are logged only when they describe a failure.

void Account::CAccountDidLoginFinished(int errorCode, const char* error) {
    // The body captures the parameters by reference, so it has to finish before this callback
    // returns.
    GuardNativeCallback("Account CAccountDidLoginFinished", [&] {
        // A text ending in a blank is the SDK's way of saying success.
        ErrorPtr kvoError;
        // The text decides the outcome, not errorCode: null or "ok " leaves kvoError null, while
        // "denied" and even an empty text build an error. Null is tested first because a
        // string_view must not be made from a null pointer.
        if (error && !std::string_view(error).ends_with(' '))
            kvoError = std::make_shared<Error>(ErrorDomain::SDK, errorCode, errorCode, error);
        // A set kvoError implies that the text is not null, so making a string from it in that
        // branch is valid.
        EngineLog::Log("===-KVO.Account CAccountDidLoginFinished errorCode=" + std::to_string(errorCode) +
                       (kvoError ? std::string(error) : std::string()));
        // The move comes last because the log line above still tests kvoError.
        SDKSyncEvent::Post(std::move(kvoError), 0, SDKSyncEvent::DidLoginFinished);
    });
}

void Account::CAccountDidLoginCancel() {
    GuardNativeCallback("Account CAccountDidLoginCancel", [] {
        EngineLog::Log("===-KVO.Account CAccountDidLoginCancel");
        SDKSyncEvent::Post(nullptr, 0, SDKSyncEvent::DidLoginCancel);
    });
}

void Account::CAccountDidLogoutFinished(int from) {
    GuardNativeCallback("Account CAccountDidLogoutFinished", [&] {
        EngineLog::Log("===-KVO.Account CAccountDidLogoutFinished from=" + std::to_string(from));
        // The logout origin travels in the integer slot, with no error object.
        SDKSyncEvent::Post(nullptr, from, SDKSyncEvent::DidLogoutFinished);
    });
}

void Account::CAccountDidBindingFinished(const char* result, int code) {
    GuardNativeCallback("Account CAccountDidBindingFinished", [&] {
        ErrorPtr kvoError;
        // Here the code decides, unlike at login: 0 is success even if a text came along, and
        // another value builds an error, with a null text replaced by an empty one.
        if (code != 0) kvoError = std::make_shared<Error>(ErrorDomain::SDK, code, code, result ? result : "");
        EngineLog::Log("===-KVO.Account CAccountDidBindingFinished code=" + std::to_string(code) +
                       (kvoError ? kvoError->Description() : std::string()));
        SDKSyncEvent::Post(std::move(kvoError), 0, SDKSyncEvent::DidBindingFinished);
    });
}

void Account::CAccountDidInitFinished(int code) {
    GuardNativeCallback("Account CAccountDidInitFinished", [&] {
        EngineLog::Log("===-KVO.Account CAccountDidInitFinished code=" + std::to_string(code));
        // A failure code is not turned into an error object; it is posted as a plain integer for
        // the delegate to interpret.
        SDKSyncEvent::Post(nullptr, code, SDKSyncEvent::DidInitFinished);
    });
}

void Account::CAccountDidCommentFinished(int code) {
    // No log line is written here, but Operate logs the integer it is given as logoutFrom.
    GuardNativeCallback("Account CAccountDidCommentFinished",
                        [&] { SDKSyncEvent::Post(nullptr, code, SDKSyncEvent::DidCommentFinished); });
}

void Account::CAccountDidShareFinished(int code) {
    GuardNativeCallback("Account CAccountDidShareFinished", [&] {
        EngineLog::Log("===-KVO.Account CAccountDidShareFinished code=" + std::to_string(code));
        SDKSyncEvent::Post(nullptr, code, SDKSyncEvent::DidShareFinished);
    });
}

namespace {

// Logs the delivery to one callback property, then invokes its delegate.
template <class Delegate, class... Args>
void Deliver(const Delegate& delegate, const char* property, const char* warning, int logoutFrom,
             int eventType, Args&&... args) {
    // An unset delegate ends the delivery before the log line, so this line appears only for
    // properties that have a receiver.
    if (!delegate) return;
    EngineLog::Log(std::string("===-KVO.Account Operate account.") + property +
                   " logoutFrom=" + std::to_string(logoutFrom) + " eventType=" + std::to_string(eventType));
    InvokeDelegate(delegate, warning, std::forward<Args>(args)...);
}

}  // namespace

void Account::Operate(ErrorPtr kvoError, int logoutFrom, int eventType) {
    EngineLog::Log("===-KVO.Account Operate logoutFrom=" + std::to_string(logoutFrom) +
                   " eventType=" + std::to_string(eventType));
    // The local shared pointer keeps the account, and the delegate stored in it, alive through the
    // delivery even if the delegate makes SDKCenter let go of it.
    std::shared_ptr<Account> account = SDKCenter::GetAccount();
    // Without a current account the event is dropped; only the log line above remains.
    if (!account) return;
    // Login and binding delegates receive the error object, where null means success; the cancel
    // delegate receives nothing, and the rest receive the integer. For example, a share callback
    // with code 3 posts null, 3 and DidShareFinished, and those values lead here to
    // m_didShareFinished being invoked with 3.
    switch (eventType) {
        case SDKSyncEvent::DidLoginFinished:
            Deliver(account->m_didLoginFinished, "DidLoginFinishedCallback",
                    "===-KVO.Account Operate CAccountDidLoginFinishedError: ", logoutFrom, eventType,
                    kvoError);
            break;
        case SDKSyncEvent::DidLoginCancel:
            Deliver(account->m_didLoginCancel, "DidLoginCancelCallback",
                    "===-=KVO.Account Operate CAccountDidLoginCancel: ", logoutFrom, eventType);
            break;
        case SDKSyncEvent::DidLogoutFinished:
            Deliver(account->m_didLogoutFinished, "DidLogoutFinishedCallback",
                    "===-KVO.Account Operate CAccountDidLogoutFinishedError: ", logoutFrom, eventType,
                    logoutFrom);
            break;
        case SDKSyncEvent::DidBindingFinished:
            Deliver(account->m_didBindingFinished, "DidBindingFinishedCallback",
                    "===-KVO.Account Operate CAccountDidBindingFinished: ", logoutFrom, eventType, kvoError);
            break;
        case SDKSyncEvent::DidInitFinished:
            // logoutFrom is passed twice: first for the log line, then as the delegate's argument,
            // where it holds the init code.
            Deliver(account->m_didInitFinished, "DidInitFinishedCallback",
                    "===-KVO.Account Operate CAccountDidInitFinished: ", logoutFrom, eventType, logoutFrom);
            break;
        case SDKSyncEvent::DidCommentFinished:
            Deliver(account->m_didCommentFinished, "DidCommentFinishedCallback",
                    "===-KVO.Account Operate CAccountDidCommentFinished: ", logoutFrom, eventType,
                    logoutFrom);
            break;
        case SDKSyncEvent::DidShareFinished:
            Deliver(account->m_didShareFinished, "DidShareFinishedCallback",
                    "===-KVO.Account Operate CAccountDidShareFinished: ", logoutFrom, eventType, logoutFrom);
            break;
        // An unknown event type is ignored, leaving only the log line at the top.
        default:
            break;
    }
}

}  // namespace Kvo
