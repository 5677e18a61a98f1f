#pragma once
// The scripts' door to the platform SDK's in-app payment. The SDK centre owns the single instance; every
// construction initialises the native payment service and registers its two callbacks.
//
// The forwards pass their arguments to the entry point CPurchase + operation and throw
// EntryPointNotFound when it is missing. Two guards protect the player's money: only one purchase is in
// flight at a time (a second StartPurchase is refused with an error record), and each purchase sees only
// the order data given since the previous one (the library's order data is cleared first).
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "kvocore.h"
#include "sdk/error.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

class Purchase {
  public:
    using DidPurchaseFinish = std::function<void(const ErrorPtr& error)>;
    using DidPurchaseCancel = std::function<void()>;

    // The description of the error record of a refused StartPurchase.
    static constexpr const char* kPurchaseInFlight = "a purchase is already in progress";

    // CPurchaseInit, then CPurchaseSetCallback; throws EntryPointNotFound when either is missing.
    Purchase();
    // The same, null when an entry point is missing.
    static std::shared_ptr<Purchase> Create();

    // Main thread: delivers a purchase event to the SDK centre's purchase object.
    static void Operate(ErrorPtr kvoError, int eventType);

    void Prepare();
    bool IsDefault();
    // Starts a purchase with the order data given since the previous one; the outcome comes through the
    // callbacks. While a purchase is in flight (until its finish or cancel arrives) nothing is started
    // and an error record (domain SDK, code SDKPurchaseFailed) is returned; null when started.
    ErrorPtr StartPurchase();
    void SetDefaultPurchaseSDKByClassName(const std::string& className);
    NativeText GetOtherInfo(const std::string& key);
    void SetOtherInfo(const std::string& key, const std::string& value);
    void CallFuntionBegin();
    void AddFunctionParam(const std::string& key, const std::string& value);
    void CallFunction(const std::string& name);
    void CallFunctionEnd();
    void SetSyncParam(const std::string& key, const std::string& value);
    NativeText GetSyncParam(const std::string& key);
    void CleanSyncParam();
    void RequestLocalPrice(const std::string& key);

    // True from a started purchase until its finish or cancel arrives from the library (any Purchase).
    static bool PurchaseInFlight() { return s_inFlight.load(); }

    const DidPurchaseFinish& DidPurchaseFinishedCallback() const { return m_didPurchaseFinished; }
    void SetDidPurchaseFinishedCallback(DidPurchaseFinish callback) {
        m_didPurchaseFinished = std::move(callback);
    }
    const DidPurchaseCancel& DidPurchaseCancelCallback() const { return m_didPurhcaseCancel; }
    void SetDidPurchaseCancelCallback(DidPurchaseCancel callback) {
        m_didPurhcaseCancel = std::move(callback);
    }

  private:
    // Native callbacks (library threads).
    static void CPurchaseDidPurchaseFinish(int errorCode, const char* error);
    static void CPurchaseDidPurchaseCancel();

    // Clears what the library holds of the previous order, then hands it the current one.
    void SendOrder();

    static inline NativeEntry<decltype(::CPurchaseInit)> CPurchaseInit{"CPurchaseInit"};
    static inline NativeEntry<decltype(::CPurchaseSetCallback)> CPurchaseSetCallback{"CPurchaseSetCallback"};
    GAMEHOST_NATIVE_ENTRY(CPurchasePrepare)
    GAMEHOST_NATIVE_ENTRY(CPurchaseIsDefault)
    GAMEHOST_NATIVE_ENTRY(CPurchaseStartPurchase)
    GAMEHOST_NATIVE_ENTRY(CPurchaseSetDefaultPurchaseSDKByClassName)
    GAMEHOST_NATIVE_ENTRY(CPurchaseGetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CPurchaseSetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CPurchaseCallFuntionBegin)
    GAMEHOST_NATIVE_ENTRY(CPurchaseAddFunctionParam)
    GAMEHOST_NATIVE_ENTRY(CPurchaseCallFunction)
    GAMEHOST_NATIVE_ENTRY(CPurchaseCallFunctionEnd)
    GAMEHOST_NATIVE_ENTRY(CPurchaseSetSyncParam)
    GAMEHOST_NATIVE_ENTRY(CPurchaseGetSyncParam)
    GAMEHOST_NATIVE_ENTRY(CPurchaseCleanSyncParam)
    GAMEHOST_NATIVE_ENTRY(CPurchaseRequestLocalPrice)

    static inline std::atomic<bool> s_inFlight{false};

    DidPurchaseFinish m_didPurchaseFinished;
    DidPurchaseCancel m_didPurhcaseCancel;
    // The order being composed: key/values given since the last StartPurchase, and the other-info keys
    // that the last purchase's order set (blanked before the next one).
    std::map<std::string, std::string> m_orderSyncParams;
    std::map<std::string, std::string> m_orderOtherInfo;
    std::set<std::string> m_sentOtherInfoKeys;
};

}  // namespace Kvo
