/*
 * Gives the scripts named analytics keys and four thin calls over the native library. A pair goes
 * out through SetOtherInfo and can be asked for again with GetOtherInfo. The object keeps no copy
 * of the pairs, so what has been set lives on the native side, and the order of the calls is left
 * to the caller.
 */
#pragma once
// Analytics events as key/value pairs: the scripts fill the keys of GAOtherInfo with SetOtherInfo, then
// Commit. Its construction makes no native call. The forwards throw EntryPointNotFound when their entry
// point is missing.
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

// The analytics keys.
struct GAOtherInfo {
    // These texts, not the constants' names, cross to the native library. Renaming a constant
    // changes nothing there, while changing its text, even in case, makes it a different key.
    static constexpr const char* RoleDiamond = "diamond";
    static constexpr const char* RoleGold = "gold";
    static constexpr const char* RoleVipExp = "vipExp";
    static constexpr const char* RoleVipLevel = "vipLevel";
    static constexpr const char* RoleJob = "job";
    static constexpr const char* RoleSex = "sex";
    static constexpr const char* RoleCurPower = "curPower";
    // The text differs from the constant's name: LoginType is sent as "analysisType".
    static constexpr const char* LoginType = "analysisType";
    static constexpr const char* LoginTime = "loginTime";
    static constexpr const char* LogoutTime = "logoutTime";
    static constexpr const char* IAPOrderId = "orderId";
    static constexpr const char* IAPId = "iapId";
    static constexpr const char* IAPCurrencyAmount = "currencyAmount";
    static constexpr const char* IAPVirtualCurrencyAmount = "virtualCurrencyAmount";
    static constexpr const char* IAPPaymentType = "paymentType";
    static constexpr const char* IAPFirstPayExtra = "firstPayExtra";
    static constexpr const char* IAPCurrencyType = "currencyType";
    // From here on the texts begin with a capital, unlike the keys above.
    static constexpr const char* GameCoinActionID = "ActionID";
    static constexpr const char* GameCoinActionIDDes = "ActionIDDes";
    static constexpr const char* GameCoinChangeNum = "ChangeNum";
    static constexpr const char* GameCoinChangeType = "ChangeType";
    static constexpr const char* MissionId = "MissionId";
    static constexpr const char* MissionType = "MissionType";
    // The text lacks the final s of the constant's name and is sent exactly so.
    static constexpr const char* MisstionStatus = "MisstionStatu";
    static constexpr const char* MisstionStar = "MisstionStar";
    static constexpr const char* MisstionCostTime = "MisstionCostTime";
};

// Values of the key GAOtherInfo::LoginType.
struct GALoginType {
    static constexpr const char* Login = "login";
    static constexpr const char* Logout = "logout";
    static constexpr const char* Register = "register";
};

class GameAnalysis {
  public:
    // CGameAnalysisPrepare; its text is not needed.
    void Prepare();
    NativeText GetOtherInfo(const std::string& key);
    void SetOtherInfo(const std::string& key, const std::string& value);
    void Commit();

  private:
    GAMEHOST_NATIVE_ENTRY(CGameAnalysisPrepare)
    GAMEHOST_NATIVE_ENTRY(CGameAnalysisGetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CGameAnalysisSetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CGameAnalysisCommit)
};

}  // namespace Kvo
