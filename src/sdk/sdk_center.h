#pragma once
// The singleton that creates and owns one object per SDK area and hands them out. Created on first use;
// creating it makes the native calls of the areas in a fixed order (account, purchase, analytics, push,
// share, crash reports, voice, device). When an entry point is missing creation fails, and the next call
// tries again. There is no teardown.
// Threads: any; creation is serialised.
#include <memory>
#include <mutex>

#include "sdk/account.h"
#include "sdk/bug_report.h"
#include "sdk/device.h"
#include "sdk/game_analysis.h"
#include "sdk/game_voice.h"
#include "sdk/purchase.h"
#include "sdk/push.h"
#include "sdk/share.h"

namespace Kvo {

class SDKCenter {
  public:
    // The singleton, or null while its creation fails.
    static SDKCenter* GetInstance();

    static std::shared_ptr<Account> GetAccount();
    static std::shared_ptr<Purchase> GetPurchase();
    static std::shared_ptr<GameAnalysis> GetGameAnalysis();
    static std::shared_ptr<Push> GetPush();
    static std::shared_ptr<Share> GetShare();
    static std::shared_ptr<BugReport> GetBugReport();
    static std::shared_ptr<GameVoice> GetGameVoice();
    static std::shared_ptr<Device> GetDevice();
    static void SetGameAnalysis(std::shared_ptr<GameAnalysis> gameAnalysis);

  private:
    SDKCenter() = default;
    static std::unique_ptr<SDKCenter> Create();

    static inline std::mutex s_lock;  // guards s_instance and the area fields
    static inline std::unique_ptr<SDKCenter> s_instance;

    std::shared_ptr<Account> m_account;
    std::shared_ptr<Purchase> m_purchase;
    std::shared_ptr<Share> m_share;
    std::shared_ptr<GameAnalysis> m_gameAnalysis;
    std::shared_ptr<Push> m_push;
    std::shared_ptr<BugReport> m_bugReport;
    std::shared_ptr<GameVoice> m_gameVoice;
    std::shared_ptr<Device> m_device;
};

}  // namespace Kvo
