/*
 * Takes the application from its first scene to the login scene. Awake makes the global settings,
 * and Start runs GameStartUp at once or leaves it to the asset system's finished event.
 * GameStartUp shows the notice and starts a timed wait, after which Continue starts the command
 * and the scene load. The notice's node is shared by these steps and lives until the login scene
 * has loaded.
 */
#include "startup/main.h"

#include "assets/scene.h"
#include "assets/startup.h"
#include "crash/crash_reporter.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/scene_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/call_method.h"
#include "net/event.h"
#include "resources/ui_package_manager.h"
#include "sdk/runloop.h"
#include "startup/ex_loader.h"
#include "startup/health_tips_view.h"
#include "startup/level_manager.h"
#include "startup/tip_center.h"
#include "ui/content_scaler.h"
#include "ui/ui_stage.h"

namespace host {

void Main::Awake() {
    engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
    ui::ContentScaler::SetContentScaleFactor(1080, 1920,
                                             ui::ContentScaler::ScreenMatchMode::MatchWidthOrHeight);
    if (!node().GetComponent<ui::UIStage>()) node().AddComponent<ui::UIStage>();  // drives the UI's frame
    ExUIPackage::ClearAllData();
    Runloop::Instance();
    engine::Input::SetMultiTouchEnabled(false);
    crash::CrashReporter::SetDebugMode(false);
    engine::EngineLog::SetDefaultOutput(false);
    crash::CrashReporter::SetAutoReportSeverity(crash::Severity::Error);
    // Debug mode and report severity are set before Init, and the handler goes in last, when the
    // reporter already has its application id.
    crash::CrashReporter::Init(crashReportAppId);
    crash::CrashReporter::InstallHandler();
}

void Main::GameStartUp() {
    // Set before the toolkit is initialised, so that the loaders it creates are ExLoader objects.
    ExUIPackage::SetLoaderType([] { return std::make_shared<ExLoader>(); });
    ExUIPackage::InitUiToolkit();
    engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
    TipCenter::Instance().InitTips();
    const bool isSplash = HasSplash();
    // Node and view are reused if they exist, so a repeated call does not stack a second notice.
    if (!_startUpViewGO) _startUpViewGO = engine().CreateNode("StartUpViewGO");
    auto* view = _startUpViewGO->GetComponent<HealthTipsView>();
    if (!view) view = _startUpViewGO->AddComponent<HealthTipsView>();
    engine::Handle<Main> self(this);
    view->StartHealth(
        [self] {
            if (self) self->_bhealthTips = true;
        },
        isSplash);
    // Waits 3.0 seconds with a splash picture and 1.5 without. _bhealthTips is not consulted, so
    // the notice's end does not change the wait.
    StartRoutine(Delay(StartUpDelay(), [this] { Continue(); }));
}

bool Main::HasSplash() {
    return engine::FileLayer::Exists(engine::Application::streamingAssetsPath() + "/Splash.png");
}

void Main::onSceneInitFinish(int mapID) {
    if (mapID != 2) return;
    // The window is requested before loading is ended, so the loading screen is not taken away
    // first.
    CallMethod("GlobalFunc", "ShowWnd", "WndBattleMain");
    if (auto* levels = AppFacade::Instance().AddManager<LevelManager>(ManagerName::Level))
        levels->UnDoLoading();
}

// The continuation is taken by value so that the routine owns it across the wait; a reference
// could dangle.
engine::Routine Main::Delay(double seconds, std::function<void()> continuation) {
    co_await engine::WaitForSecondsRealtime(seconds);
    continuation();
}

void Main::Continue() {
    // The notice goes now, whether or not its animation has finished.
    if (_startUpViewGO)
        if (auto* view = _startUpViewGO->GetComponent<HealthTipsView>()) engine().Destroy(view);
    // Continue does not wait for either routine, so the login scene's load is not held back until
    // Configure has finished.
    StartRoutine(Configure());
    Zivu::Event::fireIn("onResourceInitFinish");
    StartRoutine(LoadLoginScene());
}

engine::Routine Main::Configure() {
    AppFacade::Instance().StartUp();
    co_await engine::NextFrame{};
}

// The login scene comes from a bundle of an active manifest, or else from the application's scene list.
engine::Routine Main::LoadLoginScene() {
    engine::Handle<Main> self(this);
    auto load = Strata::Scene::LoadAsync(std::string("Assets/Scenes/ScLogin") + engine::kSceneExtension,
                                         [self](Strata::Scene&) {
                                             if (!self) return;
                                             // Continue destroyed only the view; the node itself
                                             // goes here, once the scene has loaded.
                                             if (self->_startUpViewGO)
                                                 self->engine().Destroy(self->_startUpViewGO.Get());
                                             self->_startUpViewGO.Reset();
                                         });
    co_await load;
}

void Main::Start() {
    // With the asset system's start-up component beside it, the sequence waits for its finished event.
    if (auto* startup = node().GetComponent<Strata::Startup>()) {
        engine::Handle<Main> self(this);
        startup->onFinished.push_back([self] {
            if (self) self->GameStartUp();
        });
        // Without this return the sequence would run now and again on the finished event.
        return;
    }
    GameStartUp();
}

}  // namespace host
