#include "sdk/purchase.h"

#include "sdk/native_callback.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_sync_event.h"

namespace Kvo {

std::shared_ptr<Purchase> Purchase::Create() {
    if (!CPurchaseInit()) return nullptr;
    if (!CPurchaseSetCallback(&CPurchaseDidPurchaseFinish, &CPurchaseDidPurchaseCancel)) return nullptr;
    return std::shared_ptr<Purchase>(new Purchase());
}

void Purchase::CPurchaseDidPurchaseFinish(int errorCode, const char* error) {
    GuardNativeCallback("Purchase CPurchaseDidPurchaseFinish", [&] {
        // Only a missing or empty text means success; the native code travels in NativeCode.
        ErrorPtr kvoError;
        if (error && *error)
            kvoError =
                std::make_shared<Error>(ErrorDomain::SDK, ErrorHttpCode::SDKPurchaseFailed, errorCode, error);
        SDKSyncEvent::Post(std::move(kvoError), 0, SDKSyncEvent::DidPurchaseFinish);
    });
}

void Purchase::CPurchaseDidPurchaseCancel() {
    GuardNativeCallback("Purchase CPurchaseDidPurchaseCancel",
                        [] { SDKSyncEvent::Post(nullptr, 0, SDKSyncEvent::DidPurchaseCancel); });
}

void Purchase::Operate(ErrorPtr kvoError, int eventType) {
    std::shared_ptr<Purchase> purchase = SDKCenter::GetPurchase();
    if (!purchase) return;
    if (eventType == SDKSyncEvent::DidPurchaseFinish && purchase->m_didPurchaseFinished)
        InvokeDelegate(purchase->m_didPurchaseFinished, "CPurchaseDidPurchaseFinished: ", kvoError);
    else if (eventType == SDKSyncEvent::DidPurchaseCancel && purchase->m_didPurhcaseCancel)
        InvokeDelegate(purchase->m_didPurhcaseCancel, "CPurchaseDidPurchaseCancel: ");
}

}  // namespace Kvo
