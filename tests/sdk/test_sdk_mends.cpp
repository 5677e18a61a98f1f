// The guards of the SDK areas: one purchase at a time with fresh order data, voice files inside the
// persistent data folder, missing entry points as script errors, and a crash reporter that cannot loop,
// flood or end the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/application.h"
#include "engine/engine.h"
#include "kvocore_sandbox.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sdk/folder_path.h"
#include "sdk/lua_bindings.h"
#include "sdk/native_library.h"
#include "sdk/runloop.h"
#include "sdk/sdk_center.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Kvo::SDKCenter;
using lua::Value;
using lua_test::Eval;
using nlohmann::json;

// The Lua state is declared after the engine, and both after the log capture, so they are
// destroyed in the reverse order and the capture still sees what the other two log while going
// down.
class SdkMends : public ::testing::Test {
  protected:
    // The skip returns from this method and keeps the test body from running, but gtest still
    // calls TearDown afterwards.
    void SetUp() override {
        if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
        host::Runloop::Instance();
        ASSERT_NE(SDKCenter::GetInstance(), nullptr);
        Kvo::RegisterSdkBindings(state);
    }
    void TearDown() override {
        // After a skipped or failed SetUp there may be no centre, and the calls below would go
        // through a null pointer.
        if (SDKCenter::GetInstance() == nullptr) return;
        // Whether a purchase is in flight is asked of the class, not of an object, so one left
        // open here would make the next test's StartPurchase fail. Stepping the engine lets the
        // answer arrive first.
        sdk_test::StepUntil(engine, [] { return !Kvo::Purchase::PurchaseInFlight(); });
        // The callback may be a Lua function of this test. It has to go before the state is
        // disposed, because the purchase object belongs to the centre and outlives both.
        SDKCenter::GetPurchase()->SetDidPurchaseFinishedCallback(nullptr);
        state.Dispose();
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    lua::State state;
};

TEST_F(SdkMends, ASecondPurchaseWhileOneIsInFlightIsRefusedWithAnError) {
    // The record keeps growing across tests. Remembering its length lets RecordSince return only
    // the lines written from here on.
    const size_t mark = sdk_test::RecordLines().size();
    ASSERT_TRUE(state.DoString(R"(
        local p = Kvo.SDKCenter.GetPurchase()
        finished = 0
        p.DidPurchaseFinishedCallback = function(err) finished = finished + 1 end
        p:SetSyncParam("iapId", "com.gamehost.gems60")
        first = p:StartPurchase()
        local second = p:StartPurchase()
        refused = string.format("%d %d %s", second.Domain, second.Code, second.Description)
    )"));
    // Nil from StartPurchase means the purchase was started; an error object means it was refused.
    // Both calls sit in one script chunk with no engine step between them, so the first is still
    // open when the second comes.
    EXPECT_EQ(Eval(state, "first"), Value());
    EXPECT_EQ(Eval(state, "refused"), Value("-5000 -5002 a purchase is already in progress"));
    int starts = 0;
    // The comparison adds 1 for a start and 0 otherwise. The default "" lets record lines without
    // an "entry" key count as 0.
    for (const json& line : sdk_test::RecordSince(mark))
        starts += line.value("entry", "") == "CPurchaseStartPurchase";
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(sdk_test::StepUntil(engine, [&] { return Eval(state, "finished") == Value(1); }));
    // Once the answer came, the next purchase may start.
    ASSERT_TRUE(state.DoString("third = Kvo.SDKCenter.GetPurchase():StartPurchase()"));
    EXPECT_EQ(Eval(state, "third"), Value());
}

TEST_F(SdkMends, EachPurchaseSeesOnlyTheOrderDataGivenSinceThePreviousOne) {
    Kvo::Purchase& purchase = *SDKCenter::GetPurchase();
    purchase.SetSyncParam("iapId", "com.gamehost.gems300");
    purchase.SetOtherInfo("iapId", "com.gamehost.gems300");
    ASSERT_EQ(purchase.StartPurchase(), nullptr);
    // The first purchase has to be over, or the next StartPurchase would return the in-progress
    // error instead of null.
    ASSERT_TRUE(sdk_test::StepUntil(engine, [] { return !Kvo::Purchase::PurchaseInFlight(); }));

    // A second purchase without new order data must not buy the previous product again.
    const size_t mark = sdk_test::RecordLines().size();
    ASSERT_EQ(purchase.StartPurchase(), nullptr);
    bool cleaned = false, blanked = false, resent = false;
    // Only calls before CPurchaseStartPurchase can shape that purchase, so the scan stops there.
    // Sync parameters are wiped by one clean call, whereas the other info is overwritten with an
    // empty value, which the record shows as "(0 bytes)". A non-empty iapId or a new sync
    // parameter would count as resent.
    for (const json& line : sdk_test::RecordSince(mark)) {
        const std::string entry = line.value("entry", "");
        if (entry == "CPurchaseCleanSyncParam") cleaned = true;
        if (entry == "CPurchaseSetOtherInfo" && line.value("key", "") == "iapId")
            (line.value("value", "") == "(0 bytes)" ? blanked : resent) = true;
        if (entry == "CPurchaseSetSyncParam") resent = true;
        if (entry == "CPurchaseStartPurchase") break;
    }
    EXPECT_TRUE(cleaned);
    EXPECT_TRUE(blanked);
    EXPECT_FALSE(resent);
    // The C++ side must have forgotten the data as well, and the two getters say so differently: a
    // missing sync parameter is nullopt, missing other info is an empty string.
    EXPECT_EQ(purchase.GetSyncParam("iapId"), std::nullopt);
    EXPECT_EQ(purchase.GetOtherInfo("iapId"), "");
}

TEST_F(SdkMends, VoiceFilesMustLieInsideThePersistentDataFolder) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "persist/voice");
    std::filesystem::create_directories(dir / "persist2");
    // This path is process-wide state, which is why the test ends with Application::Reset: the
    // temporary folder is gone after the test.
    engine::Application::SetPersistentDataPath(dir / "persist");
    Kvo::GameVoice& voice = *SDKCenter::GetGameVoice();
    const int refused = Kvo::GameVoice::kPathRefused;
    struct Case {
        std::string path;
        bool accepted;
    };
    // The refused paths cover different mistakes. "persist/../outside.amr" starts with the
    // folder's text but leads out of it, and "persist2/c.amr" would pass a plain prefix comparison
    // that ignores the separator.
    const std::vector<Case> cases = {
        {dir / "persist/voice/a.amr", true},
        {"voice/b.amr", true},  // relative: inside the folder
        {dir / "persist/../outside.amr", false},
        {"../outside.amr", false},
        {dir / "persist2/c.amr", false},  // a sibling whose name starts with the folder's
        {"/etc/passwd", false},
        {dir / "persist", false},  // the folder itself is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new mark per case keeps the native calls of an earlier accepted path from being found
        // for a later refused one.
        const size_t mark = sdk_test::RecordLines().size();
        const int results[] = {voice.PlayRecordedFile(c.path), voice.UploadRecordedFile(c.path, 100),
                               voice.DownloadRecordedFile("id", c.path, 100)};
        // FindRecord gives a null json when no line matches, so null here means the call never
        // reached the native library.
        const json played = sdk_test::FindRecord(mark, "entry", "CGameVoicePlayRecordedFile");
        if (c.accepted) {
            ASSERT_FALSE(played.is_null());
            // The path checked is the one the library received, not the one given, since a
            // relative path such as "voice/b.amr" has to end up inside the folder.
            const std::string passed = played.value("voiceFilePath", "");
            EXPECT_TRUE(Kvo::PathInsideFolder(dir / "persist", passed)) << passed;
            // No voice files are created for these cases, so a call may still fail for another
            // reason; only kPathRefused would mean the guard stopped it.
            for (int result : results) EXPECT_NE(result, refused);
        } else {
            EXPECT_TRUE(played.is_null());
            EXPECT_TRUE(sdk_test::FindRecord(mark, "entry", "CGameVoiceUploadRecordedFile").is_null());
            EXPECT_TRUE(sdk_test::FindRecord(mark, "entry", "CGameVoiceDownloadRecordedFile").is_null());
            for (int result : results) EXPECT_EQ(result, refused);
        }
    }
    EXPECT_EQ(voice.StartRecording("../x.amr"), refused);
    // The relative name is resolved against the persistent data folder, whose "voice" subfolder
    // was created above. The file check below proves where the recording landed.
    EXPECT_EQ(voice.StartRecording("voice/rec.amr"), KVO_OK);
    EXPECT_EQ(voice.StopRecording(), KVO_OK);
    EXPECT_TRUE(std::filesystem::exists(dir / "persist/voice/rec.amr"));
    EXPECT_TRUE(
        log.Has("===-KVO.GameVoice PlayRecordedFile refuses a path outside the persistent data folder"));
    engine::Application::Reset();
}

TEST(SdkEntryPoints, AMissingEntryPointFailsTheForwardWithItsName) {
    Kvo::NativeLibrary library({SDK_TEST_DICTIONARY});
    // Building the entry stands outside the try block, so the test also requires that a missing
    // name does no harm until Call is made.
    Kvo::NativeEntry<decltype(::CAccountLogin)> login("CAccountLogin", &library);
    try {
        login.Call();
        FAIL() << "no exception";
    } catch (const Kvo::EntryPointNotFound& e) {
        EXPECT_STREQ(e.what(), "Unable to find method for p/invoke: 'CAccountLogin'");
    }
}

// The crash reporter of the centre, reporting into the sandbox's record on a manual clock.
class SdkBugReport : public SdkMends {
  protected:
    void SetUp() override {
        SdkMends::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that method. Without this check the code
        // below would go on and use a centre that may not exist.
        if (IsSkipped()) return;
        reporter = SDKCenter::GetBugReport().get();
        // The clock captures this fixture, while the reporter lives on in the centre. TearDown
        // must remove it before the fixture is destroyed.
        reporter->SetClock([this] { return now; });
    }
    void TearDown() override {
        // The pointer is still null when SetUp was skipped. Otherwise both settings are put back,
        // because a later test gets the same reporter and one test turns the limit down to 0.
        if (reporter) {
            reporter->SetClock(nullptr);
            reporter->SetReportsPerMinute(Kvo::BugReport::kDefaultReportsPerMinute);
        }
        SdkMends::TearDown();
    }
    // Picks the crash reports out of the record by the "call" key, unlike the purchase tests,
    // which look at "entry". Their order is the order of sending, and the tests index into it.
    std::vector<json> Reports(size_t mark) {
        std::vector<json> reports;
        for (json& line : sdk_test::RecordSince(mark))
            if (line.value("call", "") == "CBugReportReportExceptionWithCategory") reports.push_back(line);
        return reports;
    }

    Kvo::BugReport* reporter = nullptr;
    double now = 1000;
};

TEST_F(SdkBugReport, ErrorsAndExceptionsAreReportedWarningsAndOwnMessagesAreNot) {
    const size_t mark = sdk_test::RecordLines().size();
    engine::EngineLog::Warning("just a warning");
    // A message with the reporter's own marker must not become a report, or a failure inside the
    // reporter could feed itself.
    engine::EngineLog::Error(std::string(Kvo::BugReport::kLogMarker) + " about itself");
    engine::EngineLog::Error("plain failure", "Game.Shop:Open (at /Users/dev/Assets/Code/Shop.cs:12)\n");
    engine::EngineLog::Exception("NullReferenceException: the hero is gone");
    // This one message carries type, reason and stack together. The type loses its namespace, the
    // reason ends before " at ", and the rest becomes the stack without the "[0x00000]" offset and
    // the unknown file name.
    engine::EngineLog::Error(
        "Unhandled Exception: System.IO.FileNotFoundException: no save file at Game.Save.Load () [0x00000] "
        "in "
        "<filename unknown>:0");
    const std::vector<json> reports = Reports(mark);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0]["name"], "GamehostLogError");
    EXPECT_EQ(reports[0]["reason"], "plain failure");
    // The stack is tidied on the way: "Game.Shop:Open" becomes "Game.Shop.Open", and the path is
    // cut down to start at "/Assets", which drops the folders of the build machine.
    EXPECT_EQ(reports[0]["callStack"], "Game.Shop.Open (at /Assets/Code/Shop.cs:12)\n");
    EXPECT_EQ(reports[0]["category"], 4);
    EXPECT_EQ(reports[0]["terminate"], 0);
    EXPECT_EQ(reports[1]["name"], "NullReferenceException");
    EXPECT_EQ(reports[1]["reason"], "the hero is gone");
    EXPECT_FALSE(reports[1]["callStack"].get<std::string>().empty());  // the current stack
    EXPECT_EQ(reports[2]["name"], "FileNotFoundException");
    EXPECT_EQ(reports[2]["reason"], "no save file");
    const std::string stack = reports[2]["callStack"];
    EXPECT_NE(stack.find("Game.Save.Load ()"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("[0x00000]"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("filename unknown"), std::string::npos) << stack;
}

TEST_F(SdkBugReport, ReportsAreRateLimitedAndTheRestCountedInOneSummary) {
    const size_t mark = sdk_test::RecordLines().size();
    for (int i = 0; i < 25; ++i) engine::EngineLog::Error("failure " + std::to_string(i));
    // Ten reports go out in one minute; the other 15 of the 25 are only counted.
    EXPECT_EQ(Reports(mark).size(), 10u);
    // Moves the manual clock past the minute. The summary is sent by the next error and ahead of
    // it, so that one error adds two reports: 10 + 2 = 12.
    now += 61;
    engine::EngineLog::Error("after the minute");
    const std::vector<json> reports = Reports(mark);
    ASSERT_EQ(reports.size(), 12u);
    EXPECT_EQ(reports[10]["name"], Kvo::BugReport::kSummaryName);
    EXPECT_EQ(reports[10]["reason"], "15 reports were not sent in the minute before");
    EXPECT_EQ(reports[11]["reason"], "after the minute");
    // A limit of 0 turns reporting off, so the count stays at 12.
    reporter->SetReportsPerMinute(0);
    engine::EngineLog::Error("off");
    EXPECT_EQ(Reports(mark).size(), 12u);
}

TEST_F(SdkBugReport, AutomaticReportsNeverAskToEndTheProcessDirectOnesMay) {
    const size_t mark = sdk_test::RecordLines().size();
    engine::EngineLog::Exception("InvalidOperationException: fatal");
    // The last argument asks for the process to end. It is passed on for a direct call, while a
    // logged exception is sent with 0 even when its text says "fatal".
    reporter->ReportExceptionWithCategory(1, "Direct", "r", "s", "", true);
    const std::vector<json> reports = Reports(mark);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["name"], "InvalidOperationException");
    EXPECT_EQ(reports[0]["terminate"], 0);
    EXPECT_EQ(reports[1]["terminate"], 1);
}

// Runs in a fresh process whose kvocore lacks the crash reporter's entry points: errors are logged,
// the failing report is said once and never reported again. Exits with 0 when that holds.
[[noreturn]] void ReportWithoutANativeReporter(const std::string& folder) {
    testing_support::LogCapture log;
    // The folder is set before the reporter exists, so its entry points are looked up in the
    // library placed there.
    Kvo::NativeLibrary::SetKvocoreFolder(folder);
    {
        Kvo::BugReport reporter;
        reporter.RegisterExceptionHandler();
        for (int i = 0; i < 3; ++i) engine::EngineLog::Error("failure");
    }
    const int said =
        log.Count(std::string(Kvo::BugReport::kLogMarker) + " cannot report: Unable to find method");
    // std::exit does not destroy local objects, so the TempDir of the calling test would leave its
    // folder behind in this process.
    std::filesystem::remove_all(folder);
    std::exit(said == 1 && log.Count("failure") == 3 ? 0 : 1);
}

TEST(SdkBugReportAlone, AMissingNativeReporterIsSaidOnceAndNeverReported) {
    testing_support::TempDir dir;
    // The dictionary library stands in under kvocore's file name: it loads, but has no crash
    // reporter entry points.
    std::filesystem::copy_file(SDK_TEST_DICTIONARY, dir / "libkvocore.so");
    // The threadsafe style runs the test binary again for the child instead of only forking, so no
    // kvocore loaded by an earlier test is inherited. The child goes through this test from the
    // top and makes its own folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReportWithoutANativeReporter(dir.str()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
