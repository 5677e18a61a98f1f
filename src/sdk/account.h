#pragma once
// The scripts' door to the platform SDK's account services. The SDK centre owns the single instance;
// every construction initialises the native account service and registers its seven callbacks.
// Native callbacks run on the library's threads and only post events; Operate delivers them to the
// delegates installed here, on the main thread.
#include <functional>
#include <memory>

#include "kvocore.h"
#include "sdk/error.h"
#include "sdk/native_entry.h"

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

    // CAccountInit, then CAccountSetCallback; null when either entry point is missing.
    static std::shared_ptr<Account> Create();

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
    Account() = default;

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

    DidLoginFinished m_didLoginFinished;
    DidLoginCancel m_didLoginCancel;
    DidLogoutFinished m_didLogoutFinished;
    DidBindingFinished m_didBindingFinished;
    DidInitFinished m_didInitFinished;
    DidCommentFinished m_didCommentFinished;
    DidShareFinished m_didShareFinished;
};

}  // namespace Kvo
