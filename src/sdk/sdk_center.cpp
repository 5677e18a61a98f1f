/*
 * Builds the SDK area objects on first use and hands out shared pointers to them. Each getter
 * first goes through GetInstance, which creates the centre if needed, and then reads its field
 * through Area. The same s_lock is taken for both steps, one after the other, never nested.
 */
#include "sdk/sdk_center.h"

namespace Kvo {

std::unique_ptr<SDKCenter> SDKCenter::Create() {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SDKCenter> center(new SDKCenter());
    // The order fixes the order of the native calls.
    if (!(center->m_account = Account::Create())) return nullptr;
    if (!(center->m_purchase = Purchase::Create())) return nullptr;
    center->m_gameAnalysis = std::make_shared<GameAnalysis>();
    center->m_push = std::make_shared<Push>();
    center->m_share = std::make_shared<Share>();
    center->m_bugReport = std::make_shared<BugReport>();
    // Set before the handler is registered, so the handler does not start out with another level.
    center->m_bugReport->m_autoReportLogLevel = LogSeverity::LogError;
    center->m_bugReport->RegisterExceptionHandler();
    // A failure here discards the areas built above; the next GetInstance starts again from the
    // account.
    if (!(center->m_gameVoice = GameVoice::Create())) return nullptr;
    center->m_device = std::make_shared<Device>();
    return center;
}

SDKCenter* SDKCenter::GetInstance() {
    // Held during the whole creation, so a second thread waits and then finds the finished
    // instance. The mutex is not recursive: code run by Create must not call GetInstance or a
    // getter on the same thread.
    std::lock_guard lock(s_lock);
    if (!s_instance) s_instance = Create();
    return s_instance.get();
}

namespace {

// Reads one area field of the singleton under the centre's lock.
template <class T>
std::shared_ptr<T> Area(std::shared_ptr<T> SDKCenter::*field, SDKCenter* center, std::mutex& lock) {
    if (!center) return nullptr;
    std::lock_guard guard(lock);
    // Returns a copy that shares ownership, so the caller's object stays valid even if
    // SetGameAnalysis replaces the field afterwards.
    return center->*field;
}

}  // namespace

std::shared_ptr<Account> SDKCenter::GetAccount() {
    return Area(&SDKCenter::m_account, GetInstance(), s_lock);
}
std::shared_ptr<Purchase> SDKCenter::GetPurchase() {
    return Area(&SDKCenter::m_purchase, GetInstance(), s_lock);
}
std::shared_ptr<GameAnalysis> SDKCenter::GetGameAnalysis() {
    return Area(&SDKCenter::m_gameAnalysis, GetInstance(), s_lock);
}
std::shared_ptr<Push> SDKCenter::GetPush() {
    return Area(&SDKCenter::m_push, GetInstance(), s_lock);
}
std::shared_ptr<Share> SDKCenter::GetShare() {
    return Area(&SDKCenter::m_share, GetInstance(), s_lock);
}
std::shared_ptr<BugReport> SDKCenter::GetBugReport() {
    return Area(&SDKCenter::m_bugReport, GetInstance(), s_lock);
}
std::shared_ptr<GameVoice> SDKCenter::GetGameVoice() {
    return Area(&SDKCenter::m_gameVoice, GetInstance(), s_lock);
}
std::shared_ptr<Device> SDKCenter::GetDevice() {
    return Area(&SDKCenter::m_device, GetInstance(), s_lock);
}

// The replaced object lives on until its last holder releases it. Storing null makes
// GetGameAnalysis return null.
void SDKCenter::SetGameAnalysis(std::shared_ptr<GameAnalysis> gameAnalysis) {
    SDKCenter* center = GetInstance();
    if (!center) return;
    std::lock_guard lock(s_lock);
    center->m_gameAnalysis = std::move(gameAnalysis);
}

}  // namespace Kvo
