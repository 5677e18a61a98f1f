/*
 * Boots the application inside an in-process engine and checks what each start-up step leaves
 * behind: the managers and their order, the timed hand-over from splash or health notice to the
 * scripts, device settings, and the server configuration. BootTest builds a fresh folder, engine
 * and GameManager node, and its teardown empties the process-wide state of the facade, events,
 * scenes and asset versions. Components act as they are added or on their first frame, and time
 * moves only through Engine::Step, so delays are counted in simulated frames. Files and paths
 * therefore have to be in place before the component that reads them is added.
 */
#include <gtest/gtest.h>

#include "assets/manifest.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "crash/crash_reporter.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "net/event.h"
#include "resources/ui_asset_source.h"
#include "resources/ui_package_manager.h"
#include "sdk/runloop.h"
#include "startup/components.h"
#include "startup/game_manager.h"
#include "startup/health_tips_view.h"
#include "startup/instance_manager.h"
#include "startup/main.h"
#include "startup/start_up_command.h"
#include "startup/strata_info.h"
#include "startup/url_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/content_scaler.h"
#include "ui/ui_stage.h"

namespace {
using namespace host;
using engine::Application;

// Counts deliveries of one event. The handler is looked up by its name through FindMethod, so the
// string in the table has to match the method name given to registerIn.
struct InitFinishListener : Zivu::EventTarget {
    int fired = 0;
    void onResourceInitFinish(const Zivu::EventArgs&) { ++fired; }
    Method FindMethod(const std::string& name) override {
        // The table is built once and shared by every listener; Bind ties the found method to this
        // instance.
        static const Zivu::MethodTable<InitFinishListener> t{
            {"onResourceInitFinish", &InitFinishListener::onResourceInitFinish}};
        return t.Bind(this, name);
    }
    std::string TargetName() const override { return "listener"; }
};

class BootTest : public ::testing::Test {
  protected:
    // The paths are set before any component exists, because UrlManager reads its configuration as
    // it is added. The facade is emptied before the start-up command is installed, so nothing
    // registered by an earlier test remains.
    void SetUp() override {
        Application::SetStreamingAssetsPath(dir / "assets");
        Application::SetPersistentDataPath(dir / "data");
        dir.Write("scenes/ScLogin.scene", R"({"nodes": [{"name": "LoginRoot"}]})");
        engine::SceneManager::SetBuildScenes({dir / "scenes/ScLogin.scene"});
        AppFacade::Reset();
        InstallStartUpCommand();
        RegisterStartupComponents();
        // The managers added through the facade become components of this node, which is why a
        // test can count them here after StartUp.
        gameManager = e.CreateNode("GameManager");
        Strata::Versions::InitializeOnLoad();  // what the asset system's start-up component does first
        Strata::Updater::EnsureCreated(e);
    }
    // All of this is static state that outlives the fixture. The engine member is destroyed only
    // after this body, so its nodes still exist while the resets run.
    void TearDown() override {
        crash::CrashReporter::Shutdown();
        Zivu::Event::clear();
        AppFacade::Reset();
        engine::SceneManager::Reset();
        Strata::Versions::Reset();
        Application::Reset();
    }
    // Steps frames of `dt` until `seconds` have passed.
    void Run(double seconds, double dt = 0.1) {
        // The tolerance absorbs rounding in the summed steps. Ten additions of 0.1 give
        // 0.9999999999999999, so a plain t < seconds would run an eleventh frame for Run(1.0).
        for (double t = 0; t < seconds - 1e-9; t += dt) e.Step(dt);
    }

    // Members are destroyed in reverse order: the engine goes first, while its folder and the log
    // capture still exist.
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    engine::Engine e;
    engine::Node* gameManager = nullptr;
};

TEST_F(BootTest, ConstantsKeepTheirFixedRules) {
    Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    // The platform was just set to iPhone, yet the folder still says Android: this path is fixed
    // and does not follow the platform.
    EXPECT_EQ(LuaConst::luaResDir(), Application::persistentDataPath() + "/Android/Lua");
    EXPECT_EQ(ResManager::PathConst::AB_DIR_WITH_ASSETS, ResManager::PathConst::AB_DIR_WITH_ATLAS);
    AppConst::isMajia = true;
    // Setting the flag alone does not switch the mode on. The flag is static, so it is put back
    // for the tests that follow.
    EXPECT_FALSE(AppConst::MajiaMode());
    AppConst::isMajia = false;
    EXPECT_EQ(AppConst::ExtName.size(), 8u);
    EXPECT_EQ(AppConst::FguiBundleStandardName, "res/fgui_{0}" + AppConst::ExtName);
}

TEST_F(BootTest, StartUpCommandAddsTheThirteenManagersInOrderOnce) {
    auto* url = InstanceManager::Url();  // reached early: added and reads the configuration now
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(log.Has("===--- GameConfig Path = "));
    AppFacade::Instance().StartUp();
    EXPECT_TRUE(log.Has("===--AppFacade StartUp"));
    // Url was added before StartUp, so it moves to the front of the expected list while the other
    // twelve keep their relative order.
    std::vector<std::string> expected = StartUpCommand::ManagerOrder();
    expected.erase(std::find(expected.begin(), expected.end(), "Url"));
    expected.insert(expected.begin(), "Url");
    EXPECT_EQ(AppFacade::Instance().managerNames(), expected);
    EXPECT_EQ(StartUpCommand::ManagerOrder().size(), 13u);
    // Adding a name that exists returns the existing instance. StartUp's own pass over Url
    // therefore made no second component, and the node holds 13, not 14.
    EXPECT_EQ(AppFacade::Instance().AddManager<UrlManager>("Url"), url);
    EXPECT_EQ(gameManager->components().size(), 13u);
    EXPECT_TRUE(AppFacade::Instance().HasCommand("DispatchMessage"));
    EXPECT_FALSE(AppFacade::Instance().HasCommand("StartUp"));  // runs once, then unregistered
}

// The parameter says whether a splash picture lies in the streaming assets, which selects the
// first window and the length of the delay.
class ContinuationTest : public BootTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContinuationTest, RunsAfterThreeSecondsWithSplashAndOneAndAHalfWithout) {
    const bool splash = GetParam();
    if (splash) dir.Write("assets/Splash.png", "png");
    InitFinishListener listener;
    // Registered before Main exists, so the event cannot be raised before anyone listens.
    Zivu::Event::registerIn("onResourceInitFinish", &listener, "onResourceInitFinish");
    auto* main = gameManager->AddComponent<Main>();
    e.Step(0.1);  // Start runs GameStartUp
    ASSERT_TRUE(main->_startUpViewGO);
    auto* view = main->_startUpViewGO->GetComponent<HealthTipsView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownWindow(), splash ? "Splash" : "HealthTips");
    // The raw pointer dangles once the view is destroyed; the handle turns false instead, so it
    // can still be tested after the delay.
    engine::Handle<HealthTipsView> viewHandle(view);
    // Stops one frame short of the delay, counted from the frame that ran Start: 29 frames for 3
    // s, 14 for 1.5 s. The single frame below then has to cross the limit, which pins the delay to
    // one step.
    Run((splash ? Main::kDelayWithSplash : Main::kDelayWithoutSplash) - 0.1);
    if (splash) {
        EXPECT_EQ(view->shownWindow(), "HealthTips");  // the logo stayed 1.5 s
    }
    EXPECT_FALSE(AppFacade::Instance().ContainManager("LuaManager"));
    Run(0.1);
    EXPECT_TRUE(AppFacade::Instance().ContainManager("LuaManager"));
    EXPECT_FALSE(viewHandle);  // the notice is gone at once; its animation never ended
    EXPECT_FALSE(main->_bhealthTips);
    // Listeners added with registerIn are served by this pump, so the count is read only after it.
    Zivu::Event::processInEvents();
    EXPECT_EQ(listener.fired, 1);
    // A few more frames let the scene load finish. main may still be read afterwards because its
    // node outlives the load.
    Run(0.3);
    EXPECT_NE(e.FindNode("LoginRoot"), nullptr);
    EXPECT_FALSE(main->_startUpViewGO);
    EXPECT_EQ(e.FindNode("StartUpViewGO"), nullptr);
    EXPECT_NE(e.FindNode("GameManager"), nullptr);  // survives the single scene load
}

INSTANTIATE_TEST_SUITE_P(Splash, ContinuationTest, ::testing::Bool());

TEST_F(BootTest, MainConfiguresScreenInputAndCrashReporting) {
    // No frame is stepped in this test, so everything checked below has to happen while the
    // component is being added.
    gameManager->AddComponent<Main>();
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
    EXPECT_FLOAT_EQ(ui::ContentScaler::scaleFactor(), 1.0f);  // the 1080 x 1920 screen matches the design
    EXPECT_NE(gameManager->GetComponent<ui::UIStage>(), nullptr);
    ASSERT_NE(e.FindNode("Runloop"), nullptr);
    EXPECT_NE(e.FindNode("Runloop")->GetComponent<Runloop>(), nullptr);
    EXPECT_FALSE(engine::Input::multiTouchEnabled());
    EXPECT_FALSE(engine::EngineLog::DefaultOutput());
    EXPECT_TRUE(crash::CrashReporter::initialized());
    EXPECT_EQ(crash::CrashReporter::appId().size(), 10u);
    // Errors go into the report file and warnings do not. The file is read right after these
    // calls, so the error must be on disk by the time Error returns.
    engine::EngineLog::Error("reported error");
    engine::EngineLog::Warning("not reported");
    std::ifstream in(crash::CrashReporter::reportFolder() + "/reports.txt");
    // A file that cannot be opened gives an empty text, which fails the first search, so the
    // second one cannot pass unnoticed on its own.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("reported error"), std::string::npos);
    EXPECT_EQ(text.find("not reported"), std::string::npos);
}

TEST_F(BootTest, GameManagerForwardsPauseAndQuitToItsCallbacks) {
    AppFacade::Instance().StartUp();
    auto* gm = AppFacade::Instance().GetManager<GameManager>("GameManager");
    ASSERT_NE(gm, nullptr);
    std::vector<std::string> seen;
    // Both callbacks write to a local vector by reference, so no pause or quit may be sent after
    // the test body ends.
    gm->onApplicationPauseCallback = [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
    gm->onApplicationQuitCallback = [&] { seen.push_back("quit"); };
    e.SetApplicationPaused(true);
    e.SetApplicationPaused(false);
    e.RequestQuit();
    e.Step(0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    // Pausing and resuming log the same text, hence two lines for one pair.
    EXPECT_EQ(log.Count("OnApplicationPause"), 2);
    EXPECT_TRUE(log.Has("OnApplicationQuit"));
}

TEST_F(BootTest, QuittingInTheEditorClearsTheUiPackageRecords) {
    using engine::RuntimePlatform;
    struct Case {
        RuntimePlatform platform;
        bool kept;
    } cases[] = {{RuntimePlatform::Android, true}, {RuntimePlatform::Editor, false}};
    for (const auto& c : cases) {
        // Each case quits, so each gets an engine of its own and the fixture's engine stays
        // untouched.
        engine::Engine engine;
        Application::SetPlatform(c.platform);
        host::SetUiAssetSource([](const std::string& path) -> ui::LoadedAsset {
            if (path == ExUIPackage::kCatalogue)
                return {R"({"target": [{"pkgId": "p1", "pkgName": "P", "publishName": "P"}]})", ""};
            return {"", "not found"};
        });
        // The Android case leaves its record behind; clearing first proves that the p1 found below
        // was loaded in this round.
        ExUIPackage::ClearAllData();
        ExUIPackage::LazyInitData();
        ASSERT_NE(ExUIPackage::GetData("p1"), nullptr);
        engine.CreateNode("GameManager")->AddComponent<GameManager>();
        engine.RequestQuit();
        engine.Step(0.1);
        EXPECT_EQ(ExUIPackage::GetData("p1") != nullptr, c.kept) << static_cast<int>(c.platform);
    }
    ExUIPackage::ClearAllData();
    host::SetUiAssetSource(nullptr);
}

class UrlManagerTest : public BootTest {
  protected:
    // The file has to be written before the component is added. An empty string writes nothing and
    // also leaves an earlier file in place, which is why the table test removes it before each
    // row.
    UrlManager* Load(const std::string& config) {
        if (!config.empty()) dir.Write("assets/gameconfig.json", config);
        return gameManager->AddComponent<UrlManager>();
    }
};

// IsOutPackage compares the number before the first underscore with 100: 101 is above it and gives
// true, 100 and -101 give false. The rows with leading zeros and with thirty digits rule out
// comparing by text, by length or through an overflowing integer.
TEST_F(UrlManagerTest, ReadsTheConfigurationAndFallsBackToDefaults) {
    struct Case {
        std::string config;
        std::string gameKey;
        bool outPackage;
    } cases[] = {
        {R"({"gameUrl": "http://h/", "source": "7", "gameKey": "101_2_3_4"})", "101_2_3_4", true},
        {R"({"gameKey": "100_2_3_4"})", "100_2_3_4", false},
        {"", ServerConfig::defaultGameKey, false},                         // no file
        {"not json", ServerConfig::defaultGameKey, false},                 // defaults, an error line
        {R"({"gameKey": "x_2_3_4"})", "x_2_3_4", false},                   // no number: false
        {R"({"gameKey": "0000000101_0_0_1"})", "0000000101_0_0_1", true},  // leading zeros
        {R"({"gameKey": "1000000000_0_0_1"})", "1000000000_0_0_1", true},
        {R"({"gameKey": "123456789012345678901234567890_1"})", "123456789012345678901234567890_1", true},
        {R"({"gameKey": "0000000100_0_0_1"})", "0000000100_0_0_1", false},
        {R"({"gameKey": "-101_0_0_1"})", "-101_0_0_1", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "assets/gameconfig.json");
        auto* url = Load(c.config);
        EXPECT_EQ(url->GetGameKey(), c.gameKey) << c.config;
        EXPECT_EQ(url->IsOutPackage(), c.outPackage) << c.config;
        e.DestroyImmediate(url);
    }
    auto* url = Load(R"({"gameUrl": "http://h/", "source": "7"})");
    EXPECT_EQ(url->GetGameUrl(), "http://h/");
    // The configuration names no account address, so the game address is returned for it.
    EXPECT_EQ(url->GetAccountUrl(), "http://h/");
    EXPECT_EQ(url->GetSource(), "7");
    EXPECT_EQ(url->GetGameKey(), ServerConfig::defaultGameKey);  // absent keys keep the defaults
}

TEST_F(UrlManagerTest, TheLoggedConfigurationMasksTheGameKey) {
    Load(R"({"gameUrl": "http://h/", "gameKey": "101_2_3_4"})");
    // The nine characters of the key appear as nine asterisks. The logged JSON has no spaces
    // although the file has them, so it is written anew from the parsed values and is not the raw
    // text.
    EXPECT_TRUE(log.Has(R"(jsonStr  {"gameUrl":"http://h/","gameKey":"*********"},usePos=gameconfig)"));
    EXPECT_FALSE(log.Has("101_2_3_4"));
}

TEST_F(UrlManagerTest, OverrideInThePersistentFolderWins) {
    // Both files exist here, so the key tells which was used: 200 from the persistent folder, 1
    // from the streaming assets.
    dir.Write("data/gameconfigEx.json", R"({"gameKey": "200_1_1_1"})");
    auto* url = Load(R"({"gameKey": "1_1_1_1"})");
    EXPECT_EQ(url->GetGameKey(), "200_1_1_1");
    EXPECT_TRUE(log.Has(",usePos=gameconfigEx"));
}

TEST_F(UrlManagerTest, StoresAnswersButTheFixedKeys) {
    auto* url = Load("");
    url->ParseServerJson(nlohmann::ordered_json::parse(
        R"({"code": 0, "action_id": "9", "updateUrl": "http://u/", "updateUrl2": "http://u2/", "flag": "true", "one": "1", "n": 5})"));
    // Answers are merged key by key: the second replaces updateUrl and leaves everything it does
    // not mention.
    url->ParseServerJson(nlohmann::ordered_json::parse(R"({"code": 0, "updateUrl": "http://v/"})"));
    EXPECT_EQ(url->GetServerData("code"), "");
    EXPECT_EQ(url->GetServerData("action_id"), "");
    EXPECT_EQ(url->GetUpdateUrl(false), "http://v/");
    EXPECT_EQ(url->GetUpdateUrl(true), "http://u2/");  // kept from the first answer
    // The number 5 comes back as text; all server data is read as strings.
    EXPECT_EQ(url->GetServerData("n"), "5");
    // Of the two stored values "1" counts as yes and "true" does not; a call without a key gives
    // false here.
    EXPECT_FALSE(url->GetIsShowUpdateView("flag"));
    EXPECT_TRUE(url->GetIsShowUpdateView("one"));
    EXPECT_FALSE(url->GetIsShowUpdateView());
    EXPECT_FALSE(url->isReview());
}

// Uses no fixture, so it empties the static version records itself, before and after.
TEST(StrataInfo, VersionOfTheLastLoadedManifest) {
    Strata::Versions::Reset();
    // With no manifest loaded the result is whatever Versions reports for itself, so the test
    // compares the two and fixes no text.
    const std::string none = StrataInfo::GetVersion();
    EXPECT_EQ(none, Strata::Versions::ManifestsVersion());
    auto manifest = std::make_shared<Strata::Manifest>();
    manifest->version = 12;
    Strata::Versions::Manifests.push_back(manifest);
    EXPECT_EQ(StrataInfo::GetVersion(), "12");
    Strata::Versions::DownloadURL = "http://u/";
    EXPECT_EQ(StrataInfo::GetDownloadURL(), "http://u/");
    EXPECT_EQ(StrataInfo::GetInfo(), "");
    Strata::Versions::Reset();
}

}  // namespace
