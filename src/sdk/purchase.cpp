/*
 * Runs purchases through the native payment service, one at a time for the whole process. The
 * order setters forward each value at once and also record it; StartPurchase raises s_inFlight,
 * has SendOrder replay the recorded values, then starts the purchase. The library answers through
 * one of two static callbacks, which lower the flag and queue an SDKSyncEvent. The run loop later
 * brings that event to Operate on the main thread, which calls the script's delegate.
 */
#include "sdk/purchase.h"

#include "engine/engine_log.h"
#include "sdk/native_callback.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_sync_event.h"

namespace Kvo {

using engine::EngineLog;

Purchase::Purchase() {
    CPurchaseInit.Call();
    // The callbacks are plain static functions that receive no object pointer, so Operate has to
    // look the object up through SDKCenter.
    CPurchaseSetCallback.Call(&CPurchaseDidPurchaseFinish, &CPurchaseDidPurchaseCancel);
}

// Turns the constructor's exception into null, which SDKCenter::Create takes as a failed creation.
std::shared_ptr<Purchase> Purchase::Create() {
    try {
        return std::make_shared<Purchase>();
    } catch (const EntryPointNotFound& e) {
        EngineLog::Error(e.what());
        return nullptr;
    }
}

void Purchase::Prepare() {
    CPurchasePrepare.Call();
}
bool Purchase::IsDefault() {
    return CPurchaseIsDefault.Call() == 1;
}

// The exchange tests and raises the flag in one step, so of two threads calling together only one
// gets past it.
ErrorPtr Purchase::StartPurchase() {
    // A second purchase while one is in flight would charge the player twice.
    if (s_inFlight.exchange(true)) {
        EngineLog::Warning(std::string("===-KVO.Purchase StartPurchase refused: ") + kPurchaseInFlight);
        return std::make_shared<Error>(ErrorDomain::SDK, ErrorHttpCode::SDKPurchaseFailed, 0,
                                       kPurchaseInFlight);
    }
    try {
        SendOrder();
        CPurchaseStartPurchase.Call();
    } catch (...) {
        // A purchase that failed to start brings no callback to lower the flag, so without this
        // every later StartPurchase would be refused.
        s_inFlight = false;
        throw;
    }
    return nullptr;
}

void Purchase::SendOrder() {
    // What the previous order left in the library must never buy again: a stale product id would buy
    // the previous product.
    CPurchaseCleanSyncParam.Call();
    // Other info is blanked key by key. If the previous order set a and b and this one sets only
    // b, a is blanked here and b is overwritten below.
    for (const std::string& key : m_sentOtherInfoKeys)
        if (!m_orderOtherInfo.count(key)) CPurchaseSetOtherInfo.Call(key.c_str(), "");
    // The setters already sent these values, but the clean call above wiped them, so they must be
    // sent again.
    for (const auto& [key, value] : m_orderSyncParams) CPurchaseSetSyncParam.Call(key.c_str(), value.c_str());
    for (const auto& [key, value] : m_orderOtherInfo) CPurchaseSetOtherInfo.Call(key.c_str(), value.c_str());
    m_sentOtherInfoKeys.clear();
    for (const auto& entry : m_orderOtherInfo) m_sentOtherInfoKeys.insert(entry.first);
    // Reached only when no call above threw, so an order that could not be sent in full stays
    // recorded for the next attempt.
    m_orderSyncParams.clear();
    m_orderOtherInfo.clear();
}

void Purchase::SetDefaultPurchaseSDKByClassName(const std::string& className) {
    CPurchaseSetDefaultPurchaseSDKByClassName.Call(className.c_str());
}
NativeText Purchase::GetOtherInfo(const std::string& key) {
    return TakeNativeText(CPurchaseGetOtherInfo.Call(key.c_str()));
}
// The native call comes first: if it throws, nothing is recorded. A repeated key keeps its last
// value.
void Purchase::SetOtherInfo(const std::string& key, const std::string& value) {
    CPurchaseSetOtherInfo.Call(key.c_str(), value.c_str());
    m_orderOtherInfo[key] = value;
}
void Purchase::CallFuntionBegin() {
    CPurchaseCallFuntionBegin.Call();
}
void Purchase::AddFunctionParam(const std::string& key, const std::string& value) {
    CPurchaseAddFunctionParam.Call(key.c_str(), value.c_str());
}
void Purchase::CallFunction(const std::string& name) {
    CPurchaseCallFunction.Call(name.c_str());
}
void Purchase::CallFunctionEnd() {
    CPurchaseCallFunctionEnd.Call();
}
void Purchase::SetSyncParam(const std::string& key, const std::string& value) {
    CPurchaseSetSyncParam.Call(key.c_str(), value.c_str());
    m_orderSyncParams[key] = value;
}
NativeText Purchase::GetSyncParam(const std::string& key) {
    return TakeNativeText(CPurchaseGetSyncParam.Call(key.c_str()));
}
// Clears the recorded copy too, otherwise SendOrder would bring the removed parameters back.
void Purchase::CleanSyncParam() {
    CPurchaseCleanSyncParam.Call();
    m_orderSyncParams.clear();
}
void Purchase::RequestLocalPrice(const std::string& key) {
    CPurchaseRequestLocalPrice.Call(key.c_str());
}

void Purchase::CPurchaseDidPurchaseFinish(int errorCode, const char* error) {
    GuardNativeCallback("Purchase CPurchaseDidPurchaseFinish", [&] {
        // Lowered before the event is queued, so a delegate that starts the next purchase is not
        // refused.
        s_inFlight = false;
        // Only a missing or empty text means success; the native code travels in NativeCode.
        ErrorPtr kvoError;
        // The text decides, not the code: errorCode 7 with a null text is posted as success, with
        // a null error.
        if (error && *error)
            kvoError =
                std::make_shared<Error>(ErrorDomain::SDK, ErrorHttpCode::SDKPurchaseFailed, errorCode, error);
        SDKSyncEvent::Post(std::move(kvoError), 0, SDKSyncEvent::DidPurchaseFinish);
    });
}

void Purchase::CPurchaseDidPurchaseCancel() {
    GuardNativeCallback("Purchase CPurchaseDidPurchaseCancel", [] {
        s_inFlight = false;
        SDKSyncEvent::Post(nullptr, 0, SDKSyncEvent::DidPurchaseCancel);
    });
}

// The local shared_ptr keeps the purchase alive while its delegate runs. An event whose delegate
// is not set is dropped.
void Purchase::Operate(ErrorPtr kvoError, int eventType) {
    std::shared_ptr<Purchase> purchase = SDKCenter::GetPurchase();
    if (!purchase) return;
    if (eventType == SDKSyncEvent::DidPurchaseFinish && purchase->m_didPurchaseFinished)
        InvokeDelegate(purchase->m_didPurchaseFinished, "CPurchaseDidPurchaseFinished: ", kvoError);
    else if (eventType == SDKSyncEvent::DidPurchaseCancel && purchase->m_didPurhcaseCancel)
        InvokeDelegate(purchase->m_didPurhcaseCancel, "CPurchaseDidPurchaseCancel: ");
}

}  // namespace Kvo
