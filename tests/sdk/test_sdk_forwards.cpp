// Every forward of every area against the sandbox library: the call reaches the entry point of its
// name with the arguments given (the sandbox's record of calls), and its result comes back converted.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/stored_settings.h"
#include "kvocore_sandbox.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sdk/lua_bindings.h"
#include "sdk/runloop.h"
#include "sdk/sdk_center.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Kvo::SDKCenter;
using lua::Value;
using lua_test::Eval;
using nlohmann::json;

// One forward: what to run, the entry point it must reach, the arguments it must pass.
struct Forward {
    // The text is placed after "result = ", so it must be a single Lua expression.
    std::string call;  // Lua, with `o` the area object; the value of `result` is checked when given
    std::string entry;
    // Only the arguments named here are compared; others in the call record are ignored.
    json arguments = json::object();
    // Left out, the result is not checked at all; Value() is different and demands nil.
    std::optional<Value> result = std::nullopt;
};

// Each row of a table is one call, proved by the sandbox's own record of calls rather than by the
// wrapper's word. The fixture's ExpectForwards drives the calls through Lua; ExpectNativeForwards
// further down does the same for C++ calls.
class SdkForwards : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
        host::Runloop::Instance();
        ASSERT_NE(SDKCenter::GetInstance(), nullptr);
        // Comes last, so a skipped test or a failed centre never gets as far as binding the script
        // interface.
        Kvo::RegisterSdkBindings(state);
    }

    // Runs each row with `o` = `area` (a Lua expression) and checks the call record it leaves.
    void ExpectForwards(const std::string& area, const std::vector<Forward>& rows) {
        for (const Forward& row : rows) {
            SCOPED_TRACE(row.call);
            // The length of the record before the call. The search starts there, so an earlier
            // call of the same entry point, such as the repeated CAccountGetOtherInfo rows, cannot
            // satisfy this row.
            const size_t mark = sdk_test::RecordLines().size();
            // The first row runs as "local o = Kvo.SDKCenter.GetAccount()" and then "result =
            // o:Prepare()". o is local to the chunk, while result is a global so that Eval can
            // read it afterwards.
            ASSERT_TRUE(state.DoString("local o = " + area + "\nresult = " + row.call));
            const json record = sdk_test::FindRecord(mark, "entry", row.entry);
            // Leaves this helper only: the remaining rows of the table are skipped, but the
            // calling test goes on after it.
            ASSERT_FALSE(record.is_null()) << row.entry << " was not called";
            // An argument absent from the record reads as JSON null, so it shows up as a mismatch
            // under its name instead of throwing.
            for (const auto& [name, value] : row.arguments.items())
                EXPECT_EQ(record.value(name, json()), value) << name;
            if (row.result) {
                // Read from the global the chunk has just set, so the comparison sees the value
                // after its conversion to Lua.
                EXPECT_EQ(Eval(state, "result"), *row.result);
            }
        }
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    // Declared last and so destroyed first, while the engine and the log capture still exist.
    lua::State state;
};

TEST_F(SdkForwards, EveryAccountOperationReachesItsEntryPoint) {
    // The order of the rows matters, because they share the library's stores. 'role' is set to
    // 'mage' before it is read back; 'server' reads "s1" until CleanSyncParam, then nil;
    // 'lastFunction.p' gives "q" only because AddFunctionParam('p', 'q') and CallFunction ran
    // before it. The record holds the length of a stored value, not its text: 'mage' appears as
    // "(4 bytes)". Booleans arrive as 1 or 0, and a second argument to ShowToolbar selects another
    // entry point.
    ExpectForwards(
        "Kvo.SDKCenter.GetAccount()",
        {
            {"o:Prepare()", "CAccountPrepare"},
            {"o:Clean()", "CAccountClean"},
            {"o:IsDefault()", "CAccountIsDefault", {}, Value(true)},
            {"o:HasUserCenter()", "CAccountHasUserCenter", {}, Value(true)},
            {"o:GotoUserCenter()", "CAccountGotoUserCenter"},
            {"o:HasServiceCenter()", "CAccountHasServiceCenter", {}, Value(true)},
            {"o:GotoServiceCenter()", "CAccountGotoServiceCenter"},
            {"o:Name()", "CAccountGetName"},
            {"o:Id()", "CAccountGetId"},
            {"o:SessionId()", "CAccountGetSessionId"},
            {"o:Gender()", "CAccountGetGender"},
            {"o:Locale()", "CAccountGetLocale"},
            {"o:Email()", "CAccountGetEmail"},
            {"o:ProfileImage()", "CAccountGetProfileImage"},
            {"o:ChannelId()", "CAccountGetChannelId"},
            {"o:ChannelName()", "CAccountGetChannelName"},
            {"o:AppId()", "CAccountGetAppId", {}, Value("100001")},
            {"o:AppKey()", "CAccountGetAppKey", {}, Value("sandbox-app-key")},
            {"o:Login()", "CAccountLogin"},
            {"o:Logout()", "CAccountLogout"},
            {"o:SwtichAccount()", "CAccountSwtichAccount"},
            {"o:GotoBBS()", "CAccountGotoBBS"},
            {"o:GotoComment()", "CAccountGotoComment"},
            {"o:GotoEnterAPPCetner()", "CAccountGotoEnterAPPCetner"},
            {"o:ShowToolbar(true)", "CAccountShowToolbar", {{"visible", 1}}},
            {"o:ShowToolbar(false, 3)", "CAccountShowToolbarWithPlace", {{"visible", 0}, {"place", 3}}},
            {"o:ShowDealView()", "CAccountShowDealView"},
            {"o:BindingAccount()", "CAccountBindingAccount"},
            {"o:SetOtherInfo('role', 'mage')",
             "CAccountSetOtherInfo",
             {{"key", "role"}, {"value", "(4 bytes)"}}},
            {"o:GetOtherInfo('role')", "CAccountGetOtherInfo", {{"key", "role"}}, Value("mage")},
            {"o:GetOtherInfo('none')", "CAccountGetOtherInfo", {{"key", "none"}}, Value()},
            {"o:CallFuntionBegin()", "CAccountCallFuntionBegin"},
            {"o:AddFunctionParam('p', 'q')",
             "CAccountAddFunctionParam",
             {{"key", "p"}, {"value", "(1 bytes)"}}},
            {"o:CallFunction('openShop')", "CAccountCallFunction", {{"name", "openShop"}}},
            {"o:CallFunctionEnd()", "CAccountCallFunctionEnd"},
            {"o:GetOtherInfo('lastFunction.p')", "CAccountGetOtherInfo", {}, Value("q")},
            {"o:SetSyncParam('server', 's1')", "CAccountSetSyncParam", {{"key", "server"}}},
            {"o:GetSyncParam('server')", "CAccountGetSyncParam", {{"key", "server"}}, Value("s1")},
            {"o:GetAllSyncParam().server", "CAccountGetAllSyncParam", {}, Value("s1")},
            {"o:CleanSyncParam()", "CAccountCleanSyncParam"},
            {"o:GetSyncParam('server')", "CAccountGetSyncParam", {}, Value()},
            {"o:HasExitWindow()", "CAccountHasExitWindow", {}, Value(false)},
            {"o:UseSDKExitWindow()", "CAccountUseSDKExitWindow"},
        });
    // Both lines are left by the GetAllSyncParam row above.
    EXPECT_TRUE(log.Has("===-GetAllSyncParam 11111"));
    EXPECT_TRUE(log.Has("GetAllSyncParam 2222"));
    // Values of the key/value stores never reach the log.
    EXPECT_FALSE(log.Has("mage"));
    // The result is dropped on purpose of the check: no expectation here depends on whether the
    // wait succeeds.
    sdk_test::StepUntil(
        engine, [] { return !Kvo::Purchase::PurchaseInFlight(); }, 1);
}

TEST_F(SdkForwards, EveryPurchaseOperationReachesItsEntryPoint) {
    // The product is set as 'iapId' before StartPurchase, whose nil result means that it started
    // without an error, and the parameters are cleaned only afterwards. RequestLocalPrice leaves
    // its answer under "localPrice." followed by the product id, which the last row reads as
    // "$4.99" with no frame stepped in between.
    ExpectForwards(
        "Kvo.SDKCenter.GetPurchase()",
        {
            {"o:Prepare()", "CPurchasePrepare"},
            {"o:IsDefault()", "CPurchaseIsDefault", {}, Value(true)},
            {"o:SetDefaultPurchaseSDKByClassName('store')",
             "CPurchaseSetDefaultPurchaseSDKByClassName",
             {{"className", "store"}}},
            {"o:SetOtherInfo('note', 'n')", "CPurchaseSetOtherInfo", {{"key", "note"}}},
            {"o:GetOtherInfo('note')", "CPurchaseGetOtherInfo", {{"key", "note"}}, Value("n")},
            {"o:CallFuntionBegin()", "CPurchaseCallFuntionBegin"},
            {"o:AddFunctionParam('a', 'b')", "CPurchaseAddFunctionParam", {{"key", "a"}}},
            {"o:CallFunction('restore')", "CPurchaseCallFunction", {{"name", "restore"}}},
            {"o:CallFunctionEnd()", "CPurchaseCallFunctionEnd"},
            {"o:SetSyncParam('iapId', 'com.gamehost.gems60')", "CPurchaseSetSyncParam", {{"key", "iapId"}}},
            {"o:GetSyncParam('iapId')", "CPurchaseGetSyncParam", {}, Value("com.gamehost.gems60")},
            {"o:StartPurchase()", "CPurchaseStartPurchase", {}, Value()},
            {"o:CleanSyncParam()", "CPurchaseCleanSyncParam"},
            {"o:RequestLocalPrice('com.gamehost.gems300')",
             "CPurchaseRequestLocalPrice",
             {{"key", "com.gamehost.gems300"}}},
            {"o:GetOtherInfo('localPrice.com.gamehost.gems300')",
             "CPurchaseGetOtherInfo",
             {},
             Value("$4.99")},
        });
    // StartPurchase only begins the purchase. Stepping until it is over keeps the static in-flight
    // state from carrying into a later test in the same process.
    EXPECT_TRUE(sdk_test::StepUntil(engine, [] { return !Kvo::Purchase::PurchaseInFlight(); }));
}

TEST_F(SdkForwards, EveryDeviceAndAnalyticsOperationReachesItsEntryPoint) {
    // Fixed answers of the sandbox, compared exactly; facts that depend on the real host are
    // tested separately with looser checks.
    ExpectForwards("Kvo.SDKCenter.GetDevice()",
                   {
                       {"o:HasNotchInScreen()", "CDeviceHasNotchInScreen", {}, Value(false)},
                       {"o:GetNotchWidth()", "CDeviceGetNotchWidth", {}, Value(0)},
                       {"o:GetNotchHeight()", "CDeviceGetNotchHeight", {}, Value(0)},
                       {"o:GetAppVersion()", "CDeviceGetAppVersion", {}, Value("1.0.0")},
                       {"o:GetAppBuild()", "CDeviceGetAppBuild", {}, Value("1")},
                       {"o:GetObbPath()", "CDeviceGetObbPath", {}, Value("")},
                       {"o:GetAndroidId()", "CDeviceGetAndroidId", {}, Value("sandbox-android-0001")},
                   });
    // The constant Kvo.GAOtherInfo.RoleGold must reach the library as the key "gold", which the
    // next row confirms by reading the value back under the plain string. The value stays text
    // throughout: '120' is recorded as "(3 bytes)" and returns as the string "120", not a number.
    ExpectForwards(
        "Kvo.SDKCenter.GetGameAnalysis()",
        {
            {"o:Prepare()", "CGameAnalysisPrepare", {}, Value()},
            {"o:SetOtherInfo(Kvo.GAOtherInfo.RoleGold, '120')",
             "CGameAnalysisSetOtherInfo",
             {{"key", "gold"}, {"value", "(3 bytes)"}}},
            {"o:GetOtherInfo('gold')", "CGameAnalysisGetOtherInfo", {{"key", "gold"}}, Value("120")},
            {"o:Commit()", "CGameAnalysisCommit"},
        });
}

// Push, share, crash reports and voice have no script interface: their C++ forwards are checked.
struct NativeForward {
    // Has no result to compare, unlike a Lua row; a call whose return value matters checks it
    // inside its own lambda.
    std::function<void()> call;
    std::string entry;
    // As in the Lua rows, only the arguments listed are compared.
    json arguments = json::object();
};

// Needs no Lua state, so it stands outside the fixture; the steps are those of ExpectForwards with
// a C++ call in place of the chunk.
void ExpectNativeForwards(const std::vector<NativeForward>& rows) {
    for (const NativeForward& row : rows) {
        // The entry point names the row in a failure message, since a std::function has no text to
        // print.
        SCOPED_TRACE(row.entry);
        // Taken anew for each row, so that only lines written by this row's call are searched.
        const size_t mark = sdk_test::RecordLines().size();
        row.call();
        const json record = sdk_test::FindRecord(mark, "entry", row.entry);
        // A missing record ends the whole table here, while a wrong argument below is reported and
        // the rows go on.
        ASSERT_FALSE(record.is_null()) << row.entry << " was not called";
        for (const auto& [name, value] : row.arguments.items())
            EXPECT_EQ(record.value(name, json()), value) << name;
    }
}

TEST_F(SdkForwards, EveryPushShareAndCrashReportOperationReachesItsEntryPoint) {
    // The lambdas in the table hold these references and run before the test returns; the objects
    // belong to the centre.
    Kvo::Push& push = *SDKCenter::GetPush();
    Kvo::Share& share = *SDKCenter::GetShare();
    Kvo::BugReport& bugs = *SDKCenter::GetBugReport();
    // Within a call the string arguments all differ, so two that were swapped on the way would
    // show up as mismatches. ShareMusicURL, for instance, passes "m", "d", "de", "ti" and "th".
    // The push value "secret" is recorded only as "(6 bytes)", and the false passed to the crash
    // report arrives as terminate 0.
    ExpectNativeForwards({
        {[&] { push.Prepare(); }, "CPushPrepare"},
        {[&] { push.SetOtherInfo("token", "secret"); },
         "CPushSetOtherInfo",
         {{"key", "token"}, {"value", "(6 bytes)"}}},
        {[&] { push.CallFuntionBegin(); }, "CPushCallFuntionBegin"},
        {[&] { push.AddFunctionParam("k", "v"); }, "CPushAddFunctionParam", {{"key", "k"}}},
        {[&] { push.CallFunction("tag"); }, "CPushCallFunction", {{"name", "tag"}}},
        {[&] { push.CallFunctionEnd(); }, "CPushCallFunctionEnd"},
        {[&] { push.LocalPush("stamina", "Full", "3600", 1, 2); },
         "CPushLocalPush",
         {{"key", "stamina"}, {"content", "Full"}, {"time", "3600"}, {"pushType", 1}, {"repeatUnit", 2}}},
        {[&] { push.CancelPush("stamina"); }, "CPushCancelPush", {{"key", "stamina"}}},
        {[&] { share.Prepare(); }, "CSharePrepare"},
        {[&] { share.ShareText("hi", 1); }, "CShareShareText", {{"text", "hi"}, {"scene", 1}}},
        {[&] { share.ShareImage("a.png", "t.png", "tag", "d", "T", "ext", "act", 2, 3); },
         "CShareShareImage",
         {{"shareImage", "a.png"},
          {"thumbImage", "t.png"},
          {"tagName", "tag"},
          {"description", "d"},
          {"title", "T"},
          {"messageExt", "ext"},
          {"action", "act"},
          {"scene", 2},
          {"shareType", 3}}},
        {[&] { share.ShareMusicURL("m", "d", "de", "ti", "th", 1); },
         "CShareShareMusicURL",
         {{"musicURL", "m"},
          {"dataURL", "d"},
          {"description", "de"},
          {"title", "ti"},
          {"thumbImage", "th"},
          {"scene", 1}}},
        {[&] { share.ShareVideoURL("v", "de", "ti", "th", 0); },
         "CShareShareVideoURL",
         {{"videoURL", "v"}, {"description", "de"}, {"title", "ti"}, {"thumbImage", "th"}, {"scene", 0}}},
        {[&] { share.ShareLinkURL("u", "tag", "de", "ti", "th", 4); },
         "CShareShareLinkURL",
         {{"urlstring", "u"},
          {"tagName", "tag"},
          {"description", "de"},
          {"title", "ti"},
          {"thumbImage", "th"},
          {"scene", 4}}},
        {[&] { bugs.Prepare(); }, "CBugReportPrepare"},
        {[&] { bugs.SetUserIdentifier("u-1"); }, "CBugReportSetUserIdentifier", {{"userId", "u-1"}}},
        {[&] { bugs.SetUserValue("server", "s1"); }, "CBugReportSetUserValue", {{"key", "server"}}},
        {[&] { bugs.SetTag(9); }, "CBugReportSetTag", {{"tag", 9}}},
        {[&] { bugs.ReportExceptionWithCategory(3, "Boom", "why", "A.B()\n", "x", false); },
         "CBugReportReportExceptionWithCategory",
         {{"category", 3},
          {"name", "Boom"},
          {"reason", "why"},
          {"callStack", "A.B()\n"},
          {"extraInfo", "x"},
          {"terminate", 0}}},
    });
    // Runs the run loop once, so that events already posted by these calls are drained within this
    // test.
    engine.Step(0.016);
}

TEST_F(SdkForwards, EveryVoiceOperationReachesItsEntryPoint) {
    Kvo::GameVoice& voice = *SDKCenter::GetGameVoice();
    // Filled by the StopRecording row and compared after the table. No row starts a recording, so
    // the state error is the expected answer.
    int result = -1;
    // A refused call must still appear in the record: SetMaxMessageLength(0) returns
    // KVO_ERR_BAD_ARGUMENT, and its row also demands msTime 0 at the entry point, so the refusal
    // may not come from the wrapper before the library is reached. The room rows use different
    // names and times (100, 200, 300, 400), which keeps one join from passing for another. The
    // true given to GetMicLevel arrives as fadeOut 1.
    ExpectNativeForwards({
        {[&] { voice.SetOpenId("player-1"); }, "CGameVoiceSetOpenId", {{"openId", "player-1"}}},
        {[&] { voice.Prepare(); }, "CGameVoicePrepare"},
        {[&] { voice.ApplyMessageKey(500); }, "CGameVoiceApplyMessageKey", {{"msTime", 500}}},
        {[&] { EXPECT_TRUE(voice.IsDefault()); }, "CGameVoiceIsDefault"},
        {[&] { EXPECT_TRUE(voice.IsCompleteSuccess(0)); }, "CGameVoiceIsCompleteSuccess", {{"code", 0}}},
        {[&] { EXPECT_FALSE(voice.IsVoiceSuccess(2)); }, "CGameVoiceIsVoiceSuccess", {{"code", 2}}},
        {[&] { EXPECT_EQ(voice.SetMaxMessageLength(0), KVO_ERR_BAD_ARGUMENT); },
         "CGameVoiceSetMaxMessageLength",
         {{"msTime", 0}}},
        {[&] { result = voice.StopRecording(); }, "CGameVoiceStopRecording"},
        {[&] { voice.StopPlayFile(); }, "CGameVoiceStopPlayFile"},
        {[&] { voice.SpeechToText("id-9", 1000, 2); },
         "CGameVoiceSpeechToText",
         {{"fileId", "id-9"}, {"timeout", 1000}, {"language", 2}}},
        {[&] { voice.JoinTeamRoom("team", 100); },
         "CGameVoiceJoinTeamRoom",
         {{"roomName", "team"}, {"msTime", 100}}},
        {[&] { voice.JoinNationalRoom("nation", 200); },
         "CGameVoiceJoinNationalRoom",
         {{"roomName", "nation"}, {"msTime", 200}}},
        {[&] { voice.JoinFMRoom("fm", 300); }, "CGameVoiceJoinFMRoom", {{"roomName", "fm"}, {"msTime", 300}}},
        {[&] { voice.QuitRoom("fm", 400); }, "CGameVoiceQuitRoom", {{"roomName", "fm"}, {"msTime", 400}}},
        {[&] { voice.SetMode(1); }, "CGameVoiceSetMode", {{"mode", 1}}},
        {[&] { voice.GetMicLevel(true); }, "CGameVoiceGetMicLevel", {{"fadeOut", 1}}},
        {[&] { voice.GetSpeakerLevel(); }, "CGameVoiceGetSpeakerLevel"},
        {[&] { voice.SetSpeakerVolume(80); }, "CGameVoiceSetSpeakerVolume", {{"vol", 80}}},
        {[&] { voice.TestMic(); }, "CGameVoiceTestMic"},
        {[&] { voice.OpenMic(); }, "CGameVoiceOpenMic"},
        {[&] { voice.CloseMic(); }, "CGameVoiceCloseMic"},
        {[&] { voice.OpenSpeaker(); }, "CGameVoiceOpenSpeaker"},
        {[&] { voice.CloseSpeaker(); }, "CGameVoiceCloseSpeaker"},
    });
    EXPECT_EQ(result, KVO_ERR_STATE);  // not recording
    // As after the share calls, one frame drains what has been posted so far.
    engine.Step(0.016);
}

// The machine's own facts: the Linux host stands in for the device.
TEST_F(SdkForwards, DeviceFactsComeFromTheHostAndStayStable) {
    testing_support::TempDir dir;
    // Must precede the reload below, so that the settings are read from the empty temporary folder
    // and not from one used earlier.
    engine::Application::SetPersistentDataPath(dir.str());
    engine::StoredSettings::Reload();
    // Set by hand so that the NetAvailable and IsWifi facts are both true whatever network the
    // host has.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Values go into globals for Eval to read. The facts are joined into one string to be compared
    // at once; tostring is needed because table.concat does not accept booleans. The 64-bit
    // question is asked of the Kvo.Device table, the others of the device object or of DeviceUtil.
    ASSERT_TRUE(state.DoString(R"(
        local d = Kvo.SDKCenter.GetDevice()
        kind = d:GetDeviceType()
        model = d:GetDeviceModel()
        udid = d:GetUdid()
        sameUdid = d:GetUdid() == udid and DeviceUtil.UUID == udid
        ram = d:GetDeviceRam()
        system = d:GetDeviceSystem()
        wide = Kvo.Device.IsAndroid64bit()
        ip = d:GetIP()
        facts = {DeviceUtil.NetAvailable, DeviceUtil.IsWifi, DeviceUtil.DeviceType, DeviceUtil.SystemVersion == system,
                 DeviceUtil.DeviceModel == model, DeviceUtil.IpAddress == ip, type(DeviceUtil.MacAddress),
                 type(DeviceUtil.GetSystemLanguage)}
        facts = table.concat({tostring(facts[1]), tostring(facts[2]), facts[3], tostring(facts[4]), tostring(facts[5]),
                              tostring(facts[6]), facts[7], facts[8]}, " ")
    )"));
    // The device object gives the type as the enum's number, while DeviceUtil.DeviceType, among
    // the facts below, gives it as the text "Android".
    EXPECT_EQ(Eval(state, "kind"), Value(static_cast<int>(Kvo::DeviceType::Android)));
    // The model differs from host to host, so it is only required not to be empty.
    EXPECT_NE(Eval(state, "model")->string().value_or(""), "");
    EXPECT_EQ(Eval(state, "udid")->string().value_or("").size(), 32u);
    // True only if three reads agree: two from the device object and one from DeviceUtil.UUID.
    EXPECT_EQ(Eval(state, "sameUdid"), Value(true));
    EXPECT_GT(Eval(state, "ram")->number().value_or(0), 0);
    // A prefix test: with a start position of 0, rfind can match only at the beginning, so the
    // result is 0 or npos.
    EXPECT_EQ(Eval(state, "system")->string().value_or("").rfind("Linux ", 0), 0u);
    // Pointers of 8 bytes mean a 64-bit build, so the expected value follows the build that runs
    // the test.
    EXPECT_EQ(Eval(state, "wide"), Value(sizeof(void*) == 8));
    // In the order of the script's table: network, wifi, type, then three comparisons of
    // DeviceUtil with the device object. The last two are types only, since a hardware address and
    // a language depend on the host; "string" also shows that GetSystemLanguage is read as a
    // value, not called as a function.
    EXPECT_EQ(Eval(state, "facts"), Value("true true Android true true true string string"));
    // The install id is kept: a fresh read of the stored settings gives the same one.
    const std::string udid = Eval(state, "udid")->string().value_or("");
    // Drops what is held in memory, so the id compared next has to come from what was stored.
    engine::StoredSettings::Reload();
    EXPECT_EQ(SDKCenter::GetDevice()->GetUdid(), udid);
    // Interfaces are logged by name and type only; hardware addresses stay out of the log.
    const std::string mac = Eval(state, "DeviceUtil.MacAddress")->string().value_or("");
    // The host may give no hardware address, and then there is nothing to search the log for.
    if (!mac.empty()) {
        EXPECT_FALSE(log.Has(mac));
    }
    // The path is restored first and the settings read again after it, so later tests do not see
    // values from this test's temporary folder.
    engine::Application::Reset();
    engine::StoredSettings::Reload();
}

TEST_F(SdkForwards, SetAliasReachesNothing) {
    // Marks the record before the call, so that lines from the fixture's set-up are not counted.
    const size_t mark = sdk_test::RecordLines().size();
    ASSERT_TRUE(state.DoString("Kvo.SDKCenter.GetPush():SetAlias('hero')"));
    // Stricter than the row checks: the script call must succeed, yet no line of any kind may be
    // added to the record.
    EXPECT_TRUE(sdk_test::RecordSince(mark).empty());
}

}  // namespace
