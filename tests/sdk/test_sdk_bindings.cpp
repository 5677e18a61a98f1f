/*
 * Runs Lua scripts against the bound SDK classes and reads the results back from globals with
 * Eval. The first test needs only a Lua state. The centre tests also start events in the native
 * library, which answers on its own thread, and step engine frames until the run loop has passed
 * the answers to the Lua callbacks. The file tests give the scripts an installed folder package
 * and a data folder. Native objects that a script can reach must be released or cleared of
 * callbacks before its state goes.
 */
#include "sdk/lua_bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/scene_manager.h"
#include "kvocore_sandbox.h"
#include "lua/class_binder.h"
#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sdk/apk_reader.h"
#include "sdk/file_utils.h"
#include "sdk/runloop.h"
#include "sdk/sdk_center.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Kvo::NativeEntry;
using Kvo::SDKCenter;
using lua::Value;
using lua_test::ErrorOf;
using lua_test::Eval;

TEST(SdkBindings, ScriptsBuildAndReadErrorRecordsAndTheirCodeTables) {
    testing_support::LogCapture log;
    lua::State state;
    Kvo::RegisterSdkBindings(state);
    ASSERT_TRUE(state.DoString(R"(
        local e = Kvo.Error.New(Kvo.ErrorDomain.SDK, Kvo.ErrorHttpCode.SDKPurchaseFailed, 42, "refused")
        e.Code = e.Code - 1
        e.Description = e.Description .. "!"
        made = string.format("%d %d %d %s", e.Domain, e.Code, e.NativeCode, e.Description)
        local blank = Kvo.Error.New()
        empty = string.format("%d %d %d [%s]", blank.Domain, blank.Code, blank.NativeCode, blank.Description)
    )"));
    // The code is SDKPurchaseFailed minus one, -5002 - 1 = -5003, which shows that the fields can
    // be read and written. The record made without arguments has zeros and an empty text.
    EXPECT_EQ(Eval(state, "made"), Value("-5000 -5003 42 refused!"));
    EXPECT_EQ(Eval(state, "empty"), Value("0 0 0 []"));
    // Assigning to a property is reported like a call of a function with that name, so the new
    // value is argument #1.
    EXPECT_NE(ErrorOf(state, "Kvo.Error.New().Code = 'x'").find("bad argument #1 to 'Kvo.Error.Code'"),
              std::string::npos);

    // Scripts compare against these numbers, so each one is pinned. A code has meaning only
    // together with its domain: -5000, for example, is both ErrorDomain.SDK and the code
    // SDKAccountLoignFailed.
    const std::vector<std::pair<std::string, int>> codes = {
        {"ErrorDomain.Http", -1000},
        {"ErrorDomain.Unzip", -2000},
        {"ErrorDomain.Update", -3000},
        {"ErrorDomain.RPC", -4000},
        {"ErrorDomain.SDK", -5000},
        {"ErrorDomain.File", -6000},
        {"ErrorDomain.APK", -7000},
        {"ErrorHttpCode.HttpBadUrl", -1000},
        {"ErrorHttpCode.HttpTimeout", -1001},
        {"ErrorHttpCode.HttpUnsupportURL", -1002},
        {"ErrorHttpCode.HttpCannotFindHost", -1003},
        {"ErrorHttpCode.HttpCannotConnectToHost", -1004},
        {"ErrorHttpCode.HttpNetworkConnectionLost", -1005},
        {"ErrorHttpCode.HttpDNSLookupFailed", -1006},
        {"ErrorHttpCode.HttpCannotParseResponse", -1017},
        {"ErrorHttpCode.HttpSecureConnectionFailed", -1200},
        {"ErrorHttpCode.HttpServerCertificateUntrusted", -1202},
        {"ErrorHttpCode.HttpOtherError", -1999},
        {"ErrorHttpCode.SDKAccountLoignFailed", -5000},
        {"ErrorHttpCode.SDKAccountBindingFailed", -5001},
        {"ErrorHttpCode.SDKPurchaseFailed", -5002},
    };
    for (const auto& [name, value] : codes) EXPECT_EQ(Eval(state, "Kvo." + name), Value(value)) << name;
    EXPECT_EQ(Eval(state, "Kvo.Account.KVOCoreDLL"), Value("kvocore"));
    EXPECT_EQ(log.Errors(), 0);
}

// The centre against the sandbox library (see kvocore_sandbox.cpp for its answers), scripts in a real
// state, and the run loop of a fresh engine delivering the events.
class SdkBindingsCentre : public ::testing::Test {
  protected:
    void SetUp() override {
        // Ends SetUp here, before the run loop and the bindings exist, so the test body is not run
        // either.
        if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
        // The loop must exist in this test's engine before any event arrives, as items are dropped
        // while there is none.
        host::Runloop::Instance();
        ASSERT_NE(SDKCenter::GetInstance(), nullptr);
        Kvo::RegisterSdkBindings(state);
        // The empty namespace makes Probe a global of the script. The id of the thread running
        // SetUp is captured now and compared with the thread that later calls the function.
        lua::Class<Probe>(state, "", "Probe").Static("OnMainThread", [main = std::this_thread::get_id()] {
            return std::this_thread::get_id() == main;
        });
    }
    // The centre outlives the test: no delegate of this test's state may stay installed.
    void TearDown() override {
        // GoogleTest also runs TearDown after SetUp has skipped or failed, when there may be no
        // centre to clean.
        if (SDKCenter::GetInstance() == nullptr) return;
        SDKCenter::GetAccount()->SetDidLoginFinishedCallback(nullptr);
        SDKCenter::GetAccount()->SetDidBindingFinishedCallback(nullptr);
        SDKCenter::GetPurchase()->SetDidPurchaseFinishedCallback(nullptr);
    }

    bool StepUntil(const std::string& expression) {
        return sdk_test::StepUntil(engine, [&] {
            // An expression that fails to evaluate counts as "not yet", just like nil and false,
            // so the stepping goes on.
            const std::optional<Value> value = Eval(state, expression);
            return value && value->truthy();
        });
    }

    // Has no content; it only gives the static function a class to hang on.
    struct Probe {};
    testing_support::LogCapture log;
    engine::Engine engine;
    // Declared after the engine and the log, so the state is closed while both still exist.
    lua::State state;
    // These call the library directly, as the tests need its answers and not the Lua methods that
    // would normally start them.
    NativeEntry<decltype(::CAccountLogin)> login{"CAccountLogin"};
    NativeEntry<decltype(::CAccountBindingAccount)> bindingAccount{"CAccountBindingAccount"};
    NativeEntry<decltype(::CPurchaseStartPurchase)> startPurchase{"CPurchaseStartPurchase"};
};

TEST_F(SdkBindingsCentre, AccessorsHandOutTheCentresOwnAreas) {
    // The accessors are compared by calling them twice: equality in Lua means that both calls gave
    // the same object and not a new wrapper or copy. The class name is cut from the front of
    // tostring, up to the first character that is not a letter, a digit or a dot.
    ASSERT_TRUE(state.DoString(R"(
        local C = Kvo.SDKCenter
        same = C.GetInstance() == C.GetInstance() and C.GetAccount() == C.GetAccount()
        names = {}
        for _, get in ipairs({"GetAccount", "GetPurchase", "GetGameAnalysis", "GetPush", "GetShare",
                              "GetBugReport", "GetGameVoice", "GetDevice"}) do
          names[#names + 1] = tostring(C[get]()):match("^[%w.]+")
        end
        names = table.concat(names, " ")
        local old = C.GetGameAnalysis()
        C.SetGameAnalysis(Kvo.GameAnalysis.New())
        replaced = C.GetGameAnalysis() ~= old and C.GetGameAnalysis() == C.GetGameAnalysis()
    )"));
    EXPECT_EQ(Eval(state, "same"), Value(true));
    EXPECT_EQ(Eval(state, "names"), Value("Kvo.Account Kvo.Purchase Kvo.GameAnalysis Kvo.Push Kvo.Share "
                                          "Kvo.BugReport Kvo.GameVoice Kvo.Device"));
    // The area set by the script differs from the old one and is returned again by later reads.
    EXPECT_EQ(Eval(state, "replaced"), Value(true));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SdkBindingsCentre, CallbacksInstalledFromLuaRunOnTheMainThreadInTheRunLoopsDrain) {
    ASSERT_TRUE(state.DoString(R"(
        local account = Kvo.SDKCenter.GetAccount()
        function onLogin(err) loggedIn = {err = err, main = Probe.OnMainThread()} end
        account.DidLoginFinishedCallback = onLogin
        account.DidBindingFinishedCallback = function(err) bindingError = err end
        Kvo.SDKCenter.GetPurchase().DidPurchaseFinishedCallback = function(err) purchaseError = err end
        readBack = account.DidLoginFinishedCallback == onLogin and account.DidLoginCancelCallback == nil
    )"));
    // Reading a callback property gives back the very function that was assigned, and nil where
    // none was.
    EXPECT_EQ(Eval(state, "readBack"), Value(true));
    ASSERT_TRUE(login());
    ASSERT_TRUE(bindingAccount());
    ASSERT_TRUE(startPurchase());
    // The answers come from the library's thread; only the drain of a frame hands them to Lua.
    EXPECT_EQ(Eval(state, "loggedIn"), Value());
    // The three answers may arrive in different frames, so the wait lasts until each callback has
    // left its mark.
    ASSERT_TRUE(StepUntil("loggedIn ~= nil and bindingError ~= nil and purchaseError ~= nil"));

    // "failed " ends in a blank, which means success: no error record.
    EXPECT_EQ(Eval(state, "loggedIn.err"), Value());
    EXPECT_EQ(Eval(state, "loggedIn.main"), Value(true));
    // The records stay readable after the event: they are copies that Lua owns.
    EXPECT_EQ(Eval(state,
                   "string.format('%d %d %d %s', bindingError.Domain, bindingError.Code, "
                   "bindingError.NativeCode, bindingError.Description)"),
              Value("-5000 -1 -1 binding refused"));
    // The code is SDKPurchaseFailed and 42 is the number from the library. The brackets make
    // visible that the description is a single blank and not empty.
    EXPECT_EQ(Eval(state,
                   "string.format('%d %d [%s]', purchaseError.Code, purchaseError.NativeCode, "
                   "purchaseError.Description)"),
              Value("-5002 42 [ ]"));
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SdkBindingsCentre, UninstalledFailingAndStaleCallbacksNeverBreakTheDrain) {
    // The login callback counts before it raises its error, so the counter proves that it ran.
    // Assigning nil removes the binding callback that was installed just before.
    ASSERT_TRUE(state.DoString(R"(
        local account = Kvo.SDKCenter.GetAccount()
        account.DidLoginFinishedCallback = function() logins = (logins or 0) + 1 error("script broke") end
        account.DidBindingFinishedCallback = function() bound = true end
        account.DidBindingFinishedCallback = nil
    )"));
    EXPECT_EQ(Eval(state, "Kvo.SDKCenter.GetAccount().DidBindingFinishedCallback"), Value());
    // A value that is not a function is refused at the assignment and not later, when an event
    // would call it.
    EXPECT_NE(ErrorOf(state, "Kvo.SDKCenter.GetAccount().DidLoginCancelCallback = 5")
                  .find("bad argument #1 to 'Kvo.Account.DidLoginCancelCallback' (function expected"),
              std::string::npos);

    ASSERT_TRUE(bindingAccount());
    ASSERT_TRUE(login());
    ASSERT_TRUE(StepUntil("logins == 1"));
    // The script's error ends in the log; it does not stop the drain or reach the engine.
    EXPECT_TRUE(log.Has("Lua error: "));
    EXPECT_TRUE(log.Has("script broke"));
    // Looking at "bound" right away could succeed merely because events were still waiting, so
    // frames are stepped until this line has been logged.
    EXPECT_TRUE(sdk_test::StepUntil(engine, [&] {
        return log.Has("===-KVO.SDKSyncEvent Operate-> Account.Operate logoutFrom = 0 eventType = 13");
    }));
    EXPECT_EQ(Eval(state, "bound"), Value());

    // A restarted state: the old state's function is never called again, and that is said once.
    state.Open();
    // Two logins follow the restart although one message is expected, which shows that the message
    // is not repeated.
    const std::string stale = "Lua reference used after its state was closed or restarted";
    ASSERT_TRUE(login());
    ASSERT_TRUE(login());
    // One delivery from before the restart plus two after it make 3, so both later events have
    // been handled when the messages are counted.
    EXPECT_TRUE(sdk_test::StepUntil(
        engine, [&] { return log.Count("===-KVO.Account Operate account.DidLoginFinishedCallback") == 3; }));
    EXPECT_EQ(log.Count(stale), 1);
}

// The scripts' file utilities over an installed package folder and a persistent data folder.
class SdkBindingsFileUtils : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir.Write("game/app.json", R"({"productName": "t", "scenes": ["scenes/Boot.scene"]})");
        m_dir.Write("game/assets/cfg.json", "{\"k\": 1}");
        m_dir.Write("game/assets/sub/b.txt", "beta");
        // The length is given because the text contains a zero byte, at which a plain C string
        // would end after "a".
        m_dir.Write("game/assets/bin.dat", std::string("a\0b", 3));
        engine::AppPackage package;
        std::string error;
        ASSERT_TRUE(engine::AppPackage::Open(m_dir / "game", package, error)) << error;
        package.Install();
        std::filesystem::create_directories(m_dir / "persist");
        engine::Application::SetPersistentDataPath(m_dir / "persist");
        // Dropped after the new paths are set, so the instance the scripts reach starts with this
        // package and data folder.
        Kvo::FileUtils::DestroyInstance();
        LuaFramework::ApkReader::DestroyInstance();
        Kvo::RegisterSdkBindings(state);
    }
    void TearDown() override {
        state.Dispose();  // before the instance it borrows goes
        Kvo::FileUtils::DestroyInstance();
        LuaFramework::ApkReader::DestroyInstance();
        engine::FileLayer::CloseArchives();
        engine::SceneManager::Reset();
        engine::Application::Reset();
    }

    // Declared first and so destroyed last, after the log and the state.
    testing_support::TempDir m_dir;
    testing_support::LogCapture log;
    lua::State state;
};

TEST_F(SdkBindingsFileUtils, ScriptsReadPackageFilesAsByteStringsAndManageTheDataFolder) {
    // The script stores each result in a global for the checks below. In this raw string
    // "sub\\b.txt" reaches Lua with both backslashes, which Lua reads as one. The folders are
    // created before the copy, because Copy does not make them. pcall returns false and the
    // message when the deletion fails, and select(2, ...) picks the message.
    ASSERT_TRUE(state.DoString(R"(
        local fu = Kvo.FileUtils.Instance
        same = fu == Kvo.FileUtils.Instance
        cfg = fu:GetDataFromFile("cfg.json")
        beta = fu:LuaGetDataFromFile("sub\\b.txt")
        binary = fu:LuaGetDataFromFile("bin.dat")
        missing = fu:GetDataFromFile("missing.txt")
        nilPath = fu:FullPathForFilename(nil)
        fu:AddSearchPath("first", true)
        local paths = fu.SearchPathArray
        searchPaths = #paths .. " " .. paths[1]

        local writable = fu:GetWritablePath()
        fu:CreateDirectory(writable .. "/cfg/deep")
        fu:Copy("cfg.json", "cfg/a.json")
        copied = fu:LuaGetDataFromFile(writable .. "/cfg/a.json")
        fu:Rename(writable .. "/cfg/a.json", writable .. "/cfg/deep/b.json")
        fu:PurgeCachedEntries()  -- the read above cached a.json
        renamed = fu:IsFileExists(writable .. "/cfg/deep/b.json") and not fu:IsFileExists(writable .. "/cfg/a.json")
        fu:CleanDirectory(writable .. "/cfg")
        cleaned = fu:IsDirectoryExists(writable .. "/cfg") and not fu:IsDirectoryExists(writable .. "/cfg/deep")
        fu:Copy(nil, "x.txt")
        deleteMissing = select(2, pcall(fu.DeleteDirectory, fu, writable .. "/none"))
    )"));
    EXPECT_EQ(Eval(state, "same"), Value(true));
    EXPECT_EQ(Eval(state, "cfg"), Value("{\"k\": 1}"));
    EXPECT_EQ(Eval(state, "beta"), Value("beta"));
    // All three bytes arrive, so the data is passed to Lua by length and does not stop at the zero
    // byte.
    EXPECT_EQ(Eval(state, "binary"), Value(std::string("a\0b", 3)));
    // A file that is not found reads as nil and raises no error.
    EXPECT_EQ(Eval(state, "missing"), Value());
    // A nil path is treated as an empty one, which resolves to nothing.
    EXPECT_EQ(Eval(state, "nilPath"), Value(""));
    // The two initial search paths plus the added one make 3, and the one added in front has Lua's
    // index 1.
    EXPECT_EQ(Eval(state, "searchPaths"), Value("3 first"));
    EXPECT_EQ(Eval(state, "copied"), Value("{\"k\": 1}"));
    EXPECT_EQ(Eval(state, "renamed"), Value(true));
    // Cleaning removes the nested folder together with the file in it and leaves cfg itself.
    EXPECT_EQ(Eval(state, "cleaned"), Value(true));
    // A refusal is only logged; a failing file-system operation raises the reason in Lua.
    EXPECT_TRUE(log.Has("Source path or destination path can not null when copy"));
    // A result that is not a string becomes empty text, so the searches below fail with a readable
    // message.
    const std::string deleteMissing = Eval(state, "deleteMissing")->string().value_or("");
    // The message names the bound function first and then the reason. It is checked in two pieces
    // because the path between them depends on the temporary folder.
    EXPECT_NE(deleteMissing.find("'Kvo.FileUtils.DeleteDirectory' failed: "), std::string::npos)
        << deleteMissing;
    EXPECT_NE(deleteMissing.find("/none: no such folder"), std::string::npos) << deleteMissing;
}

}  // namespace
