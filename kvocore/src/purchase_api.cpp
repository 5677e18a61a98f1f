// Purchase entry points: order data as key/value pairs, the purchase itself and local prices.

#include "kvocore.h"
#include "sandbox.h"

namespace {

using kvocore::CallResult;
using kvocore::CallRule;
using kvocore::ChangeUnlessRefused;
using kvocore::PurchaseCallbacks;
using kvocore::QueryUnlessRefused;
using kvocore::Sandbox;

// The order's product: the "iapId" sync parameter, else the "iapId" other-info; "" when not given.
std::string OrderedProduct(const Sandbox& sb) {
    for (const kvocore::StringMap* source : {&sb.purchase.syncParams, &sb.purchase.otherInfo}) {
        auto it = source->find("iapId");
        if (it != source->end() && !it->second.empty()) return it->second;
    }
    return {};
}

struct PurchaseOutcome {
    CallResult result = CallResult::kOk;
    int code = KVO_OK;
    std::string text;
};

PurchaseOutcome DecidePurchase(const Sandbox& sb, const CallRule& rule) {
    if (!sb.account.signedIn) return {CallResult::kFail, KVO_ERR_NOT_SIGNED_IN, "nobody is signed in"};
    const std::string product = OrderedProduct(sb);
    if (!product.empty() && !sb.config.purchase.prices.count(product)) {
        return {CallResult::kFail, KVO_ERR_NOT_FOUND, "unknown product " + product};
    }
    return {rule.result, rule.code, rule.text};
}

// Worker side: a successful purchase gets an order id, readable as the "orderId" other-info.
void DeliverPurchase(const PurchaseOutcome& outcome) {
    Sandbox& sb = Sandbox::Get();
    PurchaseCallbacks cb;
    {
        std::lock_guard lock(sb.mutex);
        if (outcome.result == CallResult::kOk) {
            sb.purchase.otherInfo["orderId"] = "sandbox-order-" + std::to_string(++sb.purchase.lastOrder);
        }
        cb = sb.purchase.callbacks;
    }
    switch (outcome.result) {
        case CallResult::kOk:
            // An empty text is the success signal of this callback.
            if (cb.purchaseFinished) cb.purchaseFinished(KVO_OK, "");
            break;
        case CallResult::kFail:
            if (cb.purchaseFinished) cb.purchaseFinished(outcome.code, outcome.text.c_str());
            break;
        case CallResult::kCancel:
            if (cb.purchaseCancel) cb.purchaseCancel();
            break;
    }
}

}  // namespace

extern "C" {

// The sandbox's payment service needs no set-up.
void CPurchaseInit(void) {
    kvocore::Trace(__func__);
}
void CPurchasePrepare(void) {
    kvocore::Trace(__func__);
}

void CPurchaseSetCallback(CPurchaseDidPurchaseFinishDelegate purchaseFinished,
                          CPurchaseDidPurchaseCancelDelegate purchaseCancel) {
    kvocore::Trace(__func__);
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.purchase.callbacks = {purchaseFinished, purchaseCancel};
    });
}

int CPurchaseIsDefault(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    return sb.Refuses(__func__) ? 0 : sb.config.purchase.isDefault;
}

void CPurchaseStartPurchase(void) {
    kvocore::Trace(__func__);
    Sandbox& sb = Sandbox::Get();
    PurchaseOutcome outcome;
    {
        std::lock_guard lock(sb.mutex);
        outcome = DecidePurchase(sb, sb.Rule(__func__));
    }
    sb.After(__func__, [outcome] { DeliverPurchase(outcome); });
}

// The sandbox has a single payment service, which serves whatever class name is chosen.
void CPurchaseSetDefaultPurchaseSDKByClassName(const char* className) {
    kvocore::Trace(__func__, {{"className", kvocore::Arg(className)}});
}

char* CPurchaseGetOtherInfo(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    return QueryUnlessRefused(__func__,
                              [key](Sandbox& sb) { return kvocore::GetInfo(sb.purchase.otherInfo, key); });
}
void CPurchaseSetOtherInfo(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.purchase.otherInfo, key, value); });
}

void CPurchaseCallFuntionBegin(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionBegin(__func__, &Sandbox::purchase);
}
void CPurchaseAddFunctionParam(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    kvocore::FunctionParam(__func__, &Sandbox::purchase, key, value);
}
void CPurchaseCallFunction(const char* name) {
    kvocore::Trace(__func__, {{"name", kvocore::Arg(name)}});
    kvocore::FunctionName(__func__, &Sandbox::purchase, name);
}
void CPurchaseCallFunctionEnd(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionEnd(__func__, &Sandbox::purchase);
}

void CPurchaseSetSyncParam(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.purchase.syncParams, key, value); });
}
char* CPurchaseGetSyncParam(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    return QueryUnlessRefused(__func__,
                              [key](Sandbox& sb) { return kvocore::GetInfo(sb.purchase.syncParams, key); });
}
void CPurchaseCleanSyncParam(void) {
    kvocore::Trace(__func__);
    ChangeUnlessRefused(__func__, [](Sandbox& sb) { sb.purchase.syncParams.clear(); });
}

// Answers at once: the price of product `key` (every product when `key` is empty) becomes readable as
// the other-info "localPrice.<product>". Unknown products get nothing.
void CPurchaseRequestLocalPrice(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    ChangeUnlessRefused(__func__, [key](Sandbox& sb) {
        const std::string_view wanted = kvocore::Arg(key);
        for (const auto& [product, price] : sb.config.purchase.prices) {
            if (wanted.empty() || wanted == product) sb.purchase.otherInfo["localPrice." + product] = price;
        }
    });
}

}  // extern "C"
