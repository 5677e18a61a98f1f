#include "sdk/sdk_center.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "kvocore_sandbox.h"
#include "sdk/runloop.h"
#include "sdk/sdk_sync_event.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Kvo::ErrorPtr;
using Kvo::NativeEntry;
using Kvo::NativeText;
using Kvo::SDKCenter;

// The centre against the sandbox library; the run loop of a fresh engine delivers its events.
class SDKCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
        host::Runloop::Instance();
        ASSERT_NE(SDKCenter::GetInstance(), nullptr);
    }
    // The centre outlives the test: its delegates must not keep the test's lambdas.
    void TearDown() override {
        if (SDKCenter::GetInstance() == nullptr) return;
        SDKCenter::GetAccount()->SetDidInitFinishedCallback(nullptr);
        SDKCenter::GetAccount()->SetDidLoginFinishedCallback(nullptr);
        SDKCenter::GetAccount()->SetDidBindingFinishedCallback(nullptr);
        SDKCenter::GetPurchase()->SetDidPurchaseFinishedCallback(nullptr);
        SDKCenter::GetGameVoice()->SetDidJoinRoomCallback(nullptr);
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    const std::thread::id mainThread = std::this_thread::get_id();
};

// Runs in a fresh process: creates the centre there and exits with 0 once the account's initialisation
// finished. The sandbox finishes it only for callbacks registered after CAccountInit.
[[noreturn]] void CreateTheCentreAndWaitForTheAccountsInit() {
    engine::Engine engine;
    host::Runloop::Instance();
    if (!SDKCenter::GetInstance()) std::exit(2);
    int initCode = -1;
    SDKCenter::GetAccount()->SetDidInitFinishedCallback([&](int code) { initCode = code; });
    bool finished = sdk_test::StepUntil(
        engine, [&] { return initCode != -1; }, 5);
    std::exit(finished && initCode == 0 ? 0 : 1);
}

TEST(SDKCenterCreation, TheFirstCreationInitialisesTheAccountBeforeRegisteringItsCallbacks) {
    if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
    // Only the first construction in a process shows the order, so the check gets a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateTheCentreAndWaitForTheAccountsInit(), ::testing::ExitedWithCode(0), "");
}

// Runs in a fresh process whose libkvocore.so lacks the account's entry points: creation fails, leaves
// no centre and is tried again at the next call. Exits with 0 when all of that holds.
[[noreturn]] void CreateTheCentreFromALibraryWithoutAccount(const std::string& folder) {
    testing_support::LogCapture log;
    Kvo::NativeLibrary::SetKvocoreFolder(folder);
    bool failed = SDKCenter::GetInstance() == nullptr && SDKCenter::GetAccount() == nullptr;
    int reported = log.Count("Unable to find method for p/invoke: 'CAccountInit'");
    std::filesystem::remove_all(folder);  // this process's copy of the test's folder; exit skips its owner
    std::exit(failed && reported == 2 ? 0 : 1);
}

TEST(SDKCenterCreation, FailsWhileAnEntryPointIsMissingAndIsTriedAgain) {
    testing_support::TempDir dir;
    std::filesystem::copy_file(SDK_TEST_DICTIONARY, dir / "libkvocore.so");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateTheCentreFromALibraryWithoutAccount(dir.str()), ::testing::ExitedWithCode(0), "");
}

TEST_F(SDKCenterTest, CreationRegistersEveryAreaWhoseEventsReachTheMainThread) {
    SDKCenter* center = SDKCenter::GetInstance();
    EXPECT_EQ(SDKCenter::GetInstance(), center);
    ASSERT_NE(SDKCenter::GetAccount(), nullptr);
    ASSERT_NE(SDKCenter::GetPurchase(), nullptr);
    ASSERT_NE(SDKCenter::GetGameVoice(), nullptr);
    for (bool present : {SDKCenter::GetGameAnalysis() != nullptr, SDKCenter::GetPush() != nullptr,
                         SDKCenter::GetShare() != nullptr, SDKCenter::GetDevice() != nullptr})
        EXPECT_TRUE(present);
    ASSERT_NE(SDKCenter::GetBugReport(), nullptr);
    EXPECT_EQ(SDKCenter::GetBugReport()->m_autoReportLogLevel, Kvo::LogSeverity::LogError);

    int initCode = -1;
    bool initOnMain = false;
    SDKCenter::GetAccount()->SetDidInitFinishedCallback([&](int code) {
        initCode = code;
        initOnMain = std::this_thread::get_id() == mainThread;
    });
    ErrorPtr purchaseError;
    bool purchased = false;
    SDKCenter::GetPurchase()->SetDidPurchaseFinishedCallback([&](const ErrorPtr& error) {
        purchaseError = error;
        purchased = true;
    });
    NativeText room;
    int member = 0;
    SDKCenter::GetGameVoice()->SetDidJoinRoomCallback([&](int, const NativeText& roomName, int memberID) {
        room = roomName;
        member = memberID;
    });

    // The sandbox finishes the account's initialisation once callbacks follow CAccountInit; a
    // script-made account repeats both, and its event goes to the centre's account.
    bool scriptMadeCalled = false;
    std::shared_ptr<Kvo::Account> scriptMade = Kvo::Account::Create();
    ASSERT_NE(scriptMade, nullptr);
    scriptMade->SetDidInitFinishedCallback([&](int) { scriptMadeCalled = true; });
    NativeEntry<decltype(::CPurchaseStartPurchase)> startPurchase("CPurchaseStartPurchase");
    NativeEntry<decltype(::CGameVoiceJoinTeamRoom)> joinTeamRoom("CGameVoiceJoinTeamRoom");
    ASSERT_TRUE(startPurchase());
    ASSERT_EQ(joinTeamRoom("team-1", 1000), 0);

    EXPECT_TRUE(sdk_test::StepUntil(engine, [&] { return initCode == 0 && purchased && room; }));
    EXPECT_TRUE(initOnMain);
    EXPECT_FALSE(scriptMadeCalled);
    EXPECT_EQ(room, "team-1");
    EXPECT_EQ(member, 1);
    // A purchase text of " " is a failure: only an empty text means success.
    ASSERT_NE(purchaseError, nullptr);
    EXPECT_EQ(purchaseError->Domain(), Kvo::ErrorDomain::SDK);
    EXPECT_EQ(purchaseError->Code(), Kvo::ErrorHttpCode::SDKPurchaseFailed);
    EXPECT_EQ(purchaseError->NativeCode(), 42);
    EXPECT_EQ(purchaseError->Description(), " ");
    EXPECT_TRUE(log.Has("===-KVO.SDKSyncEvent PostGameVoice"));
    EXPECT_TRUE(log.Has("===-KVO.SDKSyncEvent Operate-> GameVoice.Operate"));
    EXPECT_TRUE(log.Has("===-KVO.SDKSyncEvent Operate-> Purchase.Operate m_eventType = 20"));
    EXPECT_TRUE(log.Has("===-KVO.Account Operate account.DidInitFinishedCallback logoutFrom=0 eventType=14"));
}

TEST_F(SDKCenterTest, LoginAndBindingResultsBecomeErrorsByTheirOwnRules) {
    bool loggedIn = false;
    ErrorPtr loginError = std::make_shared<Kvo::Error>();
    SDKCenter::GetAccount()->SetDidLoginFinishedCallback([&](const ErrorPtr& error) {
        loginError = error;
        loggedIn = true;
        throw std::runtime_error("script failed");
    });
    bool bound = false;
    ErrorPtr bindingError;
    SDKCenter::GetAccount()->SetDidBindingFinishedCallback([&](const ErrorPtr& error) {
        bindingError = error;
        bound = true;
    });
    NativeEntry<decltype(::CAccountLogin)> login("CAccountLogin");
    NativeEntry<decltype(::CAccountBindingAccount)> bindingAccount("CAccountBindingAccount");
    ASSERT_TRUE(login());
    ASSERT_TRUE(bindingAccount());

    EXPECT_TRUE(sdk_test::StepUntil(engine, [&] { return loggedIn && bound; }));
    // "failed " ends in a blank: success, whatever the code; the text itself stays out of the log.
    EXPECT_EQ(loginError, nullptr);
    EXPECT_TRUE(log.Has("===-KVO.Account CAccountDidLoginFinished errorCode=7"));
    EXPECT_FALSE(log.Has("failed "));
    EXPECT_TRUE(log.Has("===-KVO.Account Operate CAccountDidLoginFinishedError: script failed"));
    ASSERT_NE(bindingError, nullptr);
    EXPECT_EQ(bindingError->Domain(), Kvo::ErrorDomain::SDK);
    EXPECT_EQ(bindingError->Code(), -1);
    EXPECT_EQ(bindingError->NativeCode(), -1);
    EXPECT_EQ(bindingError->Description(), "binding refused");
    EXPECT_TRUE(log.Has("===-KVO.Account CAccountDidBindingFinished code=-1binding refused"));
}

TEST_F(SDKCenterTest, ACallbackAfterTheRunLoopWasDestroyedIsDropped) {
    bool loggedIn = false;
    SDKCenter::GetAccount()->SetDidLoginFinishedCallback([&](const ErrorPtr&) { loggedIn = true; });
    engine.DestroyImmediate(&host::Runloop::Instance()->node());
    NativeEntry<decltype(::CAccountLogin)> login("CAccountLogin");
    ASSERT_TRUE(login());
    // The callback arrives on the library's thread, logs and posts; the post is dropped.
    EXPECT_TRUE(sdk_test::StepUntil(
        engine, [&] { return log.Has("===-KVO.SDKSyncEvent Post logoutFrom = 0 eventType = 10"); }));
    engine.Step(0.016);
    EXPECT_FALSE(loggedIn);
    EXPECT_FALSE(log.Has("===-KVO.SDKSyncEvent Operate()"));
    EXPECT_EQ(log.Errors(), 0);
}

}  // namespace
