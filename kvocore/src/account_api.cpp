// Account entry points: sign-in state, the user's facts, the SDK's screens, key/value exchanges.

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

namespace {

using kvocore::AccountCallbacks;
using kvocore::CallResult;
using kvocore::CallRule;
using kvocore::ChangeUnlessRefused;
using kvocore::QueryUnlessRefused;
using kvocore::Sandbox;
using kvocore::UserProfile;

AccountCallbacks CurrentCallbacks() {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return sb.account.callbacks;
}

// Worker side: signs in (on success) and reports the outcome of `rule` through the login callbacks.
void DeliverLogin(const CallRule& rule) {
    Sandbox& sb = Sandbox::Get();
    AccountCallbacks cb;
    {
        std::lock_guard lock(sb.mutex);
        if (rule.result == CallResult::kOk) sb.SignIn();
        cb = sb.account.callbacks;
    }
    switch (rule.result) {
        case CallResult::kOk:
            if (cb.loginFinished) cb.loginFinished(KVO_OK, nullptr);
            break;
        case CallResult::kFail:
            if (cb.loginFinished) cb.loginFinished(rule.code, rule.text.c_str());
            break;
        case CallResult::kCancel:
            if (cb.loginCancel) cb.loginCancel();
            break;
    }
}

// Worker side: signs out and reports it.
void DeliverLogout(int from) {
    Sandbox& sb = Sandbox::Get();
    AccountCallbacks cb;
    {
        std::lock_guard lock(sb.mutex);
        sb.SignOut();
        cb = sb.account.callbacks;
    }
    if (cb.logoutFinished) cb.logoutFinished(from);
}

// Calls a code-only callback later with 0, or with the configured failure code; a cancel calls nothing.
void DeliverCode(std::string_view entryPoint, void (*AccountCallbacks::*slot)(int)) {
    Sandbox& sb = Sandbox::Get();
    const CallRule rule = sb.Rule(entryPoint);
    if (rule.result == CallResult::kCancel) return;
    const int code = rule.result == CallResult::kFail ? rule.code : KVO_OK;
    sb.After(entryPoint, [slot, code] {
        if (auto fn = CurrentCallbacks().*slot) fn(code);
    });
}

// The SDK's own screens are "shown" by writing them to the record file.
void Show(const char* entryPoint, nlohmann::json entry = nlohmann::json::object()) {
    ChangeUnlessRefused(entryPoint, [&](Sandbox& sb) {
        entry["call"] = entryPoint;
        sb.record.Write(entry);
    });
}

int Flag(const char* entryPoint, int value) {
    return Sandbox::Get().Refuses(entryPoint) ? 0 : value;
}

// A fact of the signed-in user; "" while nobody is signed in.
char* UserFact(const char* entryPoint, std::string UserProfile::*field) {
    return QueryUnlessRefused(entryPoint, [field](Sandbox& sb) {
        return sb.account.signedIn ? sb.config.account.user.*field : std::string();
    });
}

}  // namespace

extern "C" {

void CAccountInit(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    sb.account.initPending = true;
}

void CAccountSetCallback(CAccountDidLoginFinishedDelegate loginFinished,
                         CAccountDidLoginCancelDelegate loginCancel,
                         CAccountDidLogoutFinishedDelegate logoutFinished,
                         CAccountDidBindingFinishedDelegate bindingFinished,
                         CAccountDidInitFinishedDelegate initFinished,
                         CAccountDidCommentFinishedDelegate commentFinished,
                         CAccountDidShareFinishedDelegate shareFinished) {
    kvocore::Trace(__func__);
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.account.callbacks = {loginFinished, loginCancel,     logoutFinished, bindingFinished,
                                initFinished,  commentFinished, shareFinished};
        // Initialisation "finishes" once someone listens for it.
        if (sb.account.initPending) {
            sb.account.initPending = false;
            DeliverCode("CAccountInit", &AccountCallbacks::initFinished);
        }
    });
}

// Nothing to prepare or clean up in the sandbox.
void CAccountPrepare(void) {
    kvocore::Trace(__func__);
}
void CAccountClean(void) {
    kvocore::Trace(__func__);
}

int CAccountIsDefault(void) {
    kvocore::Trace(__func__);
    return Flag(__func__, Sandbox::Get().config.account.isDefault);
}
int CAccountHasUserCenter(void) {
    kvocore::Trace(__func__);
    return Flag(__func__, Sandbox::Get().config.account.hasUserCenter);
}
int CAccountHasServiceCenter(void) {
    kvocore::Trace(__func__);
    return Flag(__func__, Sandbox::Get().config.account.hasServiceCenter);
}
int CAccountHasExitWindow(void) {
    kvocore::Trace(__func__);
    return Flag(__func__, Sandbox::Get().config.account.hasExitWindow);
}

void CAccountGotoUserCenter(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountGotoServiceCenter(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountGotoBBS(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountGotoEnterAPPCetner(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountShowDealView(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountUseSDKExitWindow(void) {
    kvocore::Trace(__func__);
    Show(__func__);
}
void CAccountShowToolbar(int visible) {
    kvocore::Trace(__func__, {{"visible", visible}});
    Show(__func__, {{"visible", visible}});
}
void CAccountShowToolbarWithPlace(int visible, int place) {
    kvocore::Trace(__func__, {{"visible", visible}, {"place", place}});
    Show(__func__, {{"visible", visible}, {"place", place}});
}

void CAccountGotoComment(void) {
    kvocore::Trace(__func__);
    Show(__func__);
    DeliverCode(__func__, &AccountCallbacks::commentFinished);
}

char* CAccountGetName(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::name);
}
char* CAccountGetId(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::id);
}
char* CAccountGetGender(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::gender);
}
char* CAccountGetLocale(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::locale);
}
char* CAccountGetEmail(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::email);
}
char* CAccountGetProfileImage(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::profileImage);
}
char* CAccountGetChannelId(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::channelId);
}
char* CAccountGetChannelName(void) {
    kvocore::Trace(__func__);
    return UserFact(__func__, &UserProfile::channelName);
}

char* CAccountGetSessionId(void) {
    kvocore::Trace(__func__);
    return QueryUnlessRefused(__func__, [](Sandbox& sb) { return sb.account.sessionId; });
}
char* CAccountGetAppId(void) {
    kvocore::Trace(__func__);
    return QueryUnlessRefused(__func__, [](Sandbox& sb) { return sb.config.account.appId; });
}
char* CAccountGetAppKey(void) {
    kvocore::Trace(__func__);
    return QueryUnlessRefused(__func__, [](Sandbox& sb) { return sb.config.account.appKey; });
}

void CAccountLogin(void) {
    kvocore::Trace(__func__);
    const CallRule rule = Sandbox::Get().Rule(__func__);
    Sandbox::Get().After(__func__, [rule] { DeliverLogin(rule); });
}

// A logout that fails or is cancelled leaves the user signed in and reports nothing.
void CAccountLogout(void) {
    kvocore::Trace(__func__);
    if (Sandbox::Get().Refuses(__func__)) return;
    Sandbox::Get().After(__func__, [] { DeliverLogout(KVO_LOGOUT_FROM_GAME); });
}

// Signs the user out, then in again; the configuration of this call decides the sign-in outcome.
void CAccountSwtichAccount(void) {
    kvocore::Trace(__func__);
    const CallRule rule = Sandbox::Get().Rule(__func__);
    Sandbox::Get().After(__func__, [rule] {
        DeliverLogout(KVO_LOGOUT_FROM_SWITCH);
        Sandbox::Get().After("CAccountSwtichAccount", [rule] { DeliverLogin(rule); });
    });
}

void CAccountBindingAccount(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    const CallRule rule = sb.Rule(__func__);
    if (rule.result == CallResult::kCancel) return;
    int code = KVO_OK;
    std::string text;
    {
        std::lock_guard lock(sb.mutex);
        if (!sb.account.signedIn) {
            code = KVO_ERR_NOT_SIGNED_IN;
            text = "nobody is signed in";
        } else if (rule.result == CallResult::kFail) {
            code = rule.code;
            text = rule.text;
        }
    }
    sb.After(__func__, [code, text] {
        if (auto fn = CurrentCallbacks().bindingFinished) fn(text.c_str(), code);
    });
}

char* CAccountGetOtherInfo(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    return QueryUnlessRefused(__func__,
                              [key](Sandbox& sb) { return kvocore::GetInfo(sb.account.otherInfo, key); });
}
void CAccountSetOtherInfo(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.account.otherInfo, key, value); });
}

void CAccountCallFuntionBegin(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionBegin(__func__, &Sandbox::account);
}
void CAccountAddFunctionParam(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    kvocore::FunctionParam(__func__, &Sandbox::account, key, value);
}
void CAccountCallFunction(const char* name) {
    kvocore::Trace(__func__, {{"name", kvocore::Arg(name)}});
    kvocore::FunctionName(__func__, &Sandbox::account, name);
}
void CAccountCallFunctionEnd(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionEnd(__func__, &Sandbox::account);
}

void CAccountSetSyncParam(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.account.syncParams, key, value); });
}
char* CAccountGetSyncParam(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    return QueryUnlessRefused(__func__,
                              [key](Sandbox& sb) { return kvocore::GetInfo(sb.account.syncParams, key); });
}
void CAccountCleanSyncParam(void) {
    kvocore::Trace(__func__);
    ChangeUnlessRefused(__func__, [](Sandbox& sb) { sb.account.syncParams.clear(); });
}

KvoDictionary* CAccountGetAllSyncParam(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    if (sb.Refuses(__func__)) return nullptr;
    return reinterpret_cast<KvoDictionary*>(sb.dictionaries.Add(sb.account.syncParams));
}

}  // extern "C"
