// Every callback of the account and voice areas, raised through the sandbox: each reaches its delegate
// on the main thread, during a frame's run-loop drain, with the values the library gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "kvocore_sandbox.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sdk/lua_bindings.h"
#include "sdk/runloop.h"
#include "sdk/sdk_center.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Kvo::NativeText;
using Kvo::SDKCenter;
using lua::Value;
using lua_test::Eval;

// StepUntilAll raises inFrame only around engine.Step, and Deliver, called from the callbacks
// under test, also files a text in wrongPlace when the flag is down or the thread is not the main
// one. A test waits for its texts in got and ends by expecting wrongPlace to be empty.
class SdkCallbacks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
        // Called for its effect: the engine member is new for each test, and the library's events
        // are delivered by the run loop while that engine steps.
        host::Runloop::Instance();
        ASSERT_NE(SDKCenter::GetInstance(), nullptr);
    }

    // Records one delivery: its text, and whether it came on the main thread while a frame ran.
    void Deliver(const std::string& what) {
        // A misplaced delivery is still added to got, so the wait ends normally and the test fails
        // on wrongPlace instead of on a timeout.
        got.push_back(what);
        if (std::this_thread::get_id() != main || !inFrame) wrongPlace.push_back(what);
    }
    // Compares whole texts, so "join 0team1" matches only code 0, room "team" and member 1
    // together.
    bool Has(const std::string& what) const { return std::find(got.begin(), got.end(), what) != got.end(); }
    // Steps frames (marking them) until every expected delivery came; false after 10 s of real time.
    bool StepUntilAll(const std::vector<std::string>& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Looks through all of got, which is never cleared, so a text that came during an earlier
        // wait counts as well.
        auto all = [&] {
            for (const std::string& e : expected)
                if (!Has(e)) return false;
            return true;
        };
        while (!all()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Gives the library's own thread time to raise and post its events; inFrame is down
            // meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inFrame = true;
            engine.Step(0.016);
            inFrame = false;
        }
        return true;
    }

    // Declared before the engine, so it is destroyed after it and is still in place while the
    // engine shuts down.
    testing_support::LogCapture log;
    engine::Engine engine;
    const std::thread::id main = std::this_thread::get_id();
    bool inFrame = false;
    std::vector<std::string> got;
    std::vector<std::string> wrongPlace;
};

TEST_F(SdkCallbacks, AccountCallbacksArriveInTheDrainFromLua) {
    lua::State state;
    Kvo::RegisterSdkBindings(state);
    // The script's got is a Lua global, unrelated to the fixture's member. Each handler appends
    // one text, such as "logout 0"; a login without an error arrives as nil and becomes "login
    // nil".
    ASSERT_TRUE(state.DoString(R"(
        local a = Kvo.SDKCenter.GetAccount()
        got = {}
        a.DidLogoutFinishedCallback = function(from) got[#got + 1] = "logout " .. from end
        a.DidCommentFinishedCallback = function(code) got[#got + 1] = "comment " .. code end
        a.DidShareFinishedCallback = function(code) got[#got + 1] = "share " .. code end
        a.DidInitFinishedCallback = function(code) got[#got + 1] = "init " .. code end
        a.DidLoginFinishedCallback = function(err) got[#got + 1] = "login " .. tostring(err) end
        a:Logout()
        a:SwtichAccount()
        a:GotoComment()
        Kvo.Account.New()  -- a script-made account: its init event goes to the centre's account
    )"));
    // Share is driven from C++, yet its result comes through the account's
    // DidShareFinishedCallback, as "share 0".
    SDKCenter::GetShare()->ShareText("hello", 1);
    // Nothing reaches Lua outside a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Eval(state, "#got"), Value(0));
    auto all = [&] { return Eval(state, "table.concat(got, ',')")->string().value_or(""); };
    const std::vector<std::string> expected = {"logout 0", "logout 1", "comment 0",
                                               "share 0",  "init 0",   "login nil"};
    // The texts may come in any order here: each is looked for anywhere in the joined list, which
    // is also printed on failure.
    ASSERT_TRUE(sdk_test::StepUntil(engine, [&] {
        const std::string text = all();
        return std::all_of(expected.begin(), expected.end(),
                           [&](const std::string& e) { return text.find(e) != std::string::npos; });
    })) << all();
    // The switch signs out after the plain logout: the order of the native callbacks is kept.
    EXPECT_LT(all().find("logout 0"), all().find("logout 1"));
    // The handlers are functions of this test's Lua state, which ends with the test while the
    // centre's account lives on, so each one is detached here.
    ASSERT_TRUE(state.DoString(R"(
        local a = Kvo.SDKCenter.GetAccount()
        for _, name in ipairs({"DidLogoutFinishedCallback", "DidCommentFinishedCallback", "DidShareFinishedCallback",
                               "DidInitFinishedCallback", "DidLoginFinishedCallback"}) do a[name] = nil end
    )"));
}

// Runs in three waits, because later calls need earlier results: the room must be joined before
// the microphone opens, and the download and speech calls need the file id that the upload
// delivers.
TEST_F(SdkCallbacks, EveryVoiceCallbackArrivesOnTheMainThreadDuringAFrame) {
    testing_support::TempDir dir;
    // The recordings are named without a folder; the check for copy.amr in dir at the end relies
    // on this path.
    engine::Application::SetPersistentDataPath(dir.str());
    Kvo::GameVoice& voice = *SDKCenter::GetGameVoice();
    // Makes a null text visible as "(null)", so a missing room name gives "quit 0(null)" and fails
    // to match "quit 0team".
    auto text = [](const NativeText& t) { return t.value_or("(null)"); };
    voice.SetDidJoinRoomCallback([&](int c, const NativeText& room, int m) {
        Deliver("join " + std::to_string(c) + text(room) + std::to_string(m));
    });
    voice.SetDidStatusUpdateCallback(
        [&](int c, const NativeText& room, int) { Deliver("status " + std::to_string(c) + text(room)); });
    voice.SetDidQuitRoomCallback(
        [&](int c, const NativeText& room) { Deliver("quit " + std::to_string(c) + text(room)); });
    std::string fileId;
    voice.SetDidUpdloadFileCallback([&](int c, const NativeText&, const NativeText& id) {
        // Set before Deliver, so once "upload 0" has been seen the id is ready for the calls that
        // follow.
        fileId = text(id);
        Deliver("upload " + std::to_string(c));
    });
    voice.SetDidDownloadFileCallback(
        [&](int c, const NativeText&, const NativeText&) { Deliver("download " + std::to_string(c)); });
    voice.SetDidPlayRecordedFileCallback(
        [&](int c, const NativeText&) { Deliver("play " + std::to_string(c)); });
    voice.SetDidApplyMessageKeyCallback([&](int c) { Deliver("key " + std::to_string(c)); });
    voice.SetDidSpeechToTextCallback([&](int c, const NativeText&, const NativeText& result) {
        Deliver("speech " + std::to_string(c) + text(result));
    });
    // The two codes are added into one number, so with both at 0 the text starts with "stream 0".
    voice.SetDidStreamSpeechToTextCallback([&](int c, int e, const NativeText& result) {
        Deliver("stream " + std::to_string(c + e) + text(result));
    });

    ASSERT_EQ(voice.JoinTeamRoom("team", 100), KVO_OK);
    ASSERT_TRUE(StepUntilAll({"join 0team1"}));
    ASSERT_EQ(voice.OpenMic(), KVO_OK);
    voice.ApplyMessageKey(100);
    voice.SetMode(2);
    ASSERT_EQ(voice.StartRecording("msg.amr"), KVO_OK);
    ASSERT_EQ(voice.StopRecording(), KVO_OK);
    ASSERT_EQ(voice.UploadRecordedFile("msg.amr", 100), KVO_OK);
    ASSERT_EQ(voice.PlayRecordedFile("msg.amr"), KVO_OK);
    // These five may arrive in any order; only their presence is checked.
    ASSERT_TRUE(
        StepUntilAll({"status 0team", "key 0", "stream 0hello from the sandbox", "upload 0", "play 0"}));
    ASSERT_EQ(voice.DownloadRecordedFile(fileId, "copy.amr", 100), KVO_OK);
    ASSERT_EQ(voice.SpeechToText(fileId, 100, 0), KVO_OK);
    ASSERT_EQ(voice.QuitRoom("team", 100), KVO_OK);
    ASSERT_TRUE(StepUntilAll({"download 0", "speech 0hello from the sandbox", "quit 0team"}));
    EXPECT_TRUE(wrongPlace.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "copy.amr"));

    // The centre outlives the test: none of its delegates may keep this test's lambdas.
    voice.SetMode(0);
    voice.SetDidJoinRoomCallback(nullptr);
    voice.SetDidStatusUpdateCallback(nullptr);
    voice.SetDidQuitRoomCallback(nullptr);
    voice.SetDidUpdloadFileCallback(nullptr);
    voice.SetDidDownloadFileCallback(nullptr);
    voice.SetDidPlayRecordedFileCallback(nullptr);
    voice.SetDidApplyMessageKeyCallback(nullptr);
    voice.SetDidSpeechToTextCallback(nullptr);
    voice.SetDidStreamSpeechToTextCallback(nullptr);
    // Undoes the data path set above before dir goes out of scope.
    engine::Application::Reset();
}

TEST_F(SdkCallbacks, ThePurchaseCallbackArrivesOnTheMainThreadDuringAFrame) {
    Kvo::Purchase& purchase = *SDKCenter::GetPurchase();
    // A null error becomes "purchase 0"; the sandbox's failure carries native code 42, hence the
    // "purchase 42" awaited below.
    purchase.SetDidPurchaseFinishedCallback([&](const Kvo::ErrorPtr& error) {
        Deliver("purchase " + std::to_string(error ? error->NativeCode() : 0));
    });
    // The in-flight state is static and can outlast the test that started a purchase, so frames
    // run until it clears before a new one starts.
    ASSERT_TRUE(sdk_test::StepUntil(engine, [] { return !Kvo::Purchase::PurchaseInFlight(); }));
    // A null return means only that the purchase started; its outcome comes later through the
    // callback.
    ASSERT_EQ(purchase.StartPurchase(), nullptr);
    ASSERT_TRUE(StepUntilAll({"purchase 42"}));
    EXPECT_TRUE(wrongPlace.empty());
    purchase.SetDidPurchaseFinishedCallback(nullptr);
}

}  // namespace
