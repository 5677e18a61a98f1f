#pragma once
// The scripts' door to the platform SDK's in-app payment. The SDK centre owns the single instance; every
// construction initialises the native payment service and registers its two callbacks.
#include <functional>
#include <memory>

#include "kvocore.h"
#include "sdk/error.h"
#include "sdk/native_entry.h"

namespace Kvo {

class Purchase {
  public:
    using DidPurchaseFinish = std::function<void(const ErrorPtr& error)>;
    using DidPurchaseCancel = std::function<void()>;

    // CPurchaseInit, then CPurchaseSetCallback; null when either entry point is missing.
    static std::shared_ptr<Purchase> Create();

    // Main thread: delivers a purchase event to the SDK centre's purchase object.
    static void Operate(ErrorPtr kvoError, int eventType);

    const DidPurchaseFinish& DidPurchaseFinishedCallback() const { return m_didPurchaseFinished; }
    void SetDidPurchaseFinishedCallback(DidPurchaseFinish callback) {
        m_didPurchaseFinished = std::move(callback);
    }
    const DidPurchaseCancel& DidPurchaseCancelCallback() const { return m_didPurhcaseCancel; }
    void SetDidPurchaseCancelCallback(DidPurchaseCancel callback) {
        m_didPurhcaseCancel = std::move(callback);
    }

  private:
    Purchase() = default;

    // Native callbacks (library threads).
    static void CPurchaseDidPurchaseFinish(int errorCode, const char* error);
    static void CPurchaseDidPurchaseCancel();

    static inline NativeEntry<decltype(::CPurchaseInit)> CPurchaseInit{"CPurchaseInit"};
    static inline NativeEntry<decltype(::CPurchaseSetCallback)> CPurchaseSetCallback{"CPurchaseSetCallback"};

    DidPurchaseFinish m_didPurchaseFinished;
    DidPurchaseCancel m_didPurhcaseCancel;
};

}  // namespace Kvo
