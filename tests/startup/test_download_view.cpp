// The update screen end to end: content version 1 built into an application package with the scripts,
// version 2 (a changed bundle), version 3 (the same bundles, a newer manifest) and versions 4 and 5 (a
// download of exactly 1 MiB and of one byte less) built onto update server folders; the web service and the
// update server on 127.0.0.1; frames on the manual clock with short real-time waits while the workers run.
#include "startup/download_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "assets/content_fixture.h"
#include "assets/crc32.h"
#include "assets/download_versions.h"
#include "assets/get_download_size.h"
#include "assets/initialize_versions.h"
#include "assets/update_versions.h"
#include "assets/updater.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "devserver/dev_server.h"
#include "devserver/web_service.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/scene_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "luahost/lua_manager.h"
#include "resources/ui_asset_source.h"
#include "resources/ui_package_manager.h"
#include "startup/ex_loader.h"
#include "startup/tip_center.h"
#include "startup/update_packages.h"
#include "startup/url_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/button.h"
#include "ui/controller.h"
#include "ui/package.h"
#include "ui/text_field.h"
#include "ui/timers.h"
#include "ui/tweens.h"
#include "ui/ui_root.h"
#include "ui/ui_stage.h"

namespace {

using host::DownloadView;
using host::StartUpWndManager;
using host::TipCenter;
using Strata::Versions;

// The two bundles divide the roles. "lua" is built into the package, so scripts can run from the
// first start; "data" is not, so it is what a fresh start has to download. %VERSION% is filled in
// by Rules.
const char* kRules = R"({
  "manifest": "game", "version": %VERSION%, "appVersion": "1.0",
  "bundles": [
    {"name": "lua", "files": ["Assets/Code/LuaFramework/Lua/*.txt"], "builtin": true},
    {"name": "data", "files": ["Assets/ResSource/Data/*"]}
  ],
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene"}
})";

// Records the calls the host makes into the scripts.
const char* kMainLua = R"(
calls = {}
local function record(text) calls[#calls + 1] = text end
function Main() record("Main") end
function Calls() return table.concat(calls, ",") end
GlobalFunc = {}
function GlobalFunc.GoToLoginUI() record("GoToLoginUI") end
function GlobalFunc.UpdateFlag(flag) record("UpdateFlag " .. tostring(flag)) end
function UpdateAllToRestart() record("UpdateAllToRestart") end
SceneManager = {}
function SceneManager:EndLoadingHandler() end
)";

// Only the data text differs between versions 1 and 2, so the scripts' bundle stays the same and
// an update concerns "data" alone. The game address in gameconfig.json is not the one queried:
// Serve writes the running server's address over it.
std::map<std::string, std::string> Files(const std::string& data) {
    return {{"Assets/Code/LuaFramework/Lua/Main.lua.txt", kMainLua},
            {"Assets/ResSource/Data/Data.txt", data},
            {"Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})"},
            {"gameconfig.json", R"({"gameUrl": "http://127.0.0.1:9/"})"}};
}

std::string Rules(int version) {
    std::string rules = kRules;
    // 9 is the length of "%VERSION%", which occurs once in the rules.
    rules.replace(rules.find("%VERSION%"), 9, std::to_string(version));
    return rules;
}

// Equals the view's _ShowTipsSize, the limit from which the size prompt may appear, so versions 4
// and 5 lie on either side of it.
constexpr std::uint64_t kMiB = 1048576;

// PNG stores chunk lengths and checksums with the highest byte first: 1048576 becomes the bytes 00
// 10 00 00.
std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG picture of exactly `size` bytes: a 2 x 2 image and a comment chunk that fills up the rest.
std::string PictureOfSize(size_t size) {
    std::string png, error;
    // 2 x 2 pixels with four channels make the 16 bytes of the buffer.
    engine::EncodePng(engine::Image{2, 2, std::vector<std::uint8_t>(16, 200)}, png, error);
    // Both are 12 because a chunk is framed by a 4-byte length, a 4-byte type and a 4-byte
    // checksum. IEND has no data, so the frame is the whole chunk.
    constexpr size_t kIend = 12, kChunkFrame = 12;
    // The explicit length keeps the zero byte that separates keyword and text; without it the
    // string would end before that byte.
    const std::string keyword("Comment\0", 8);
    // The fill is what remains of size after the small picture, the new chunk's frame and the 8
    // bytes of the keyword. These are unsigned, so size must be at least their sum or the
    // subtraction wraps to a huge count.
    const std::string chunk =
        "tEXt" + keyword + std::string(size - png.size() - kChunkFrame - keyword.size(), 'x');
    // The checksum covers the chunk's type and data but not its length.
    Strata::CRC32 crc;
    crc.Accumulate(chunk);
    // The new chunk goes in front of IEND, which has to stay last. Its length field counts data
    // only, hence the 4 bytes of "tEXt" taken off.
    return png.substr(0, png.size() - kIend) + BigEndian32(static_cast<std::uint32_t>(chunk.size() - 4)) +
           chunk + BigEndian32(crc.crc()) + png.substr(png.size() - kIend);
}

// Builds the five versions into one temporary folder. The first failure skips the remaining builds
// and stays in error, which the fixture's SetUp checks before it launches anything.
class Content {
  public:
    Content() {
        error =
            assets_test::BuildContent(dir / "content1", Rules(1), Files("data of version 1\n"), dir / "v1");
        // Versions 2 and 3 share this text, so their data bundles are equal and a client on
        // version 2 has nothing to download for version 3.
        const std::string data2 = "data of version 2, " + std::string(4000, 'x') + "\n";
        if (error.empty())
            error = assets_test::BuildContent(dir / "content2", Rules(2), Files(data2), dir / "v2");
        if (error.empty())
            error = assets_test::BuildContent(dir / "content3", Rules(3), Files(data2), dir / "v3");
        if (error.empty()) error = BuildSized("v4", 4, kMiB);
        if (error.empty()) error = BuildSized("v5", 5, kMiB - 1);
    }
    testing_support::TempDir dir;
    std::string error;

  private:
    // Builds version `version` into `build` with a "data" bundle, the only one a fresh start of version 1
    // downloads, of exactly `size` bytes: a picture (stored as it is) takes what the bundle's other bytes
    // leave.
    std::string BuildSized(const std::string& build, int version, std::uint64_t size) {
        auto files = Files("data of version " + std::to_string(version) + "\n");
        const std::string picture = "Assets/ResSource/Data/Picture.png";
        const std::string bundle = dir / (build + "/Bundles/Android/data");
        constexpr size_t kFirstTry = 4096;
        // The first build only measures. Its picture has 4096 bytes, so whatever the bundle holds
        // beyond that is overhead that the final picture has to leave room for.
        files[picture] = PictureOfSize(kFirstTry);
        const std::string content = dir / ("content" + std::to_string(version));
        if (auto e = assets_test::BuildContent(content, Rules(version), files, dir / build); !e.empty())
            return e;
        // Replaces the measured bundle size by the wanted one. If the first bundle had 4500 bytes,
        // the overhead would be 404 and the picture for 1048576 would get 4096 + 1048576 - 4500 =
        // 1048172 bytes. The sum is formed before the subtraction, so the unsigned value does not
        // wrap.
        files[picture] = PictureOfSize(kFirstTry + size - std::filesystem::file_size(bundle));
        if (auto e = assets_test::BuildContent(content, Rules(version), files, dir / build); !e.empty())
            return e;
        // The overhead might itself change with the picture's size, so the result is measured
        // again. One byte off would move a case across the prompt's limit.
        if (std::filesystem::file_size(bundle) != size)
            return bundle + " is not " + std::to_string(size) + " bytes";
        return "";
    }
};

// Built on first use and shared by all tests, since five content builds per test would be slow. It
// is const, so a test reads the folders and keeps its own data in the sandbox.
const Content& TheContent() {
    static const Content content;
    return content;
}

// The tests compare against these texts. {0} marks where the view puts a detail, so "连接失败{0}"
// turns into "连接失败error: ..." when a query fails.
const char* kTipsJson = R"({"tips": [
  {"name": "connect_update_server_fail", "zh_cn": "连接失败{0}"},
  {"name": "server_error", "zh_cn": "服务器错误{0}"},
  {"name": "retry", "zh_cn": "重试"},
  {"name": "check_update", "zh_cn": "检查更新"},
  {"name": "update_content", "zh_cn": "需要下载{0}"},
  {"name": "sure", "zh_cn": "确定"},
  {"name": "cancel", "zh_cn": "取消"},
  {"name": "speed", "zh_cn": "{0}/{1} {2}/s"},
  {"name": "update_ok", "zh_cn": "更新完成"},
  {"name": "download_file_error", "zh_cn": "下载失败"},
  {"name": "storage_full", "zh_cn": "空间不足，还需 {0}"}
]})";

// The web service's answer; without "version_info" when `versionInfo` is empty.
std::string Answers(const std::string& versionInfo) {
    // The value is placed between quotes without escaping, so it must not hold quotes or
    // backslashes. "game" adds the member "version_info": "game" after updateUrl.
    const std::string member = versionInfo.empty() ? "" : R"(, "version_info": ")" + versionInfo + R"(")";
    return R"({"answers": [{"action": "9", "answer": {"code": 0, "updateUrl": "{base}/Bundles/")" + member +
           "}}]}";
}

// One start of the application on the version 1 package with a fresh data folder: the UI toolkit on a
// UIStage, the update windows' packages and the text table served from memory, the managers on a
// "GameManager" object, and a web service answering for the update server `build`.
class DownloadViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed build ends SetUp here, before an engine exists. TearDown still runs then, so
        // Shutdown has to cope with empty members.
        ASSERT_EQ(TheContent().error, "");
        // Set once per test. Launch and Shutdown leave it alone, so it keeps serving the same
        // packages and texts after a Relaunch.
        host::SetUiAssetSource([](const std::string& path) -> ui::LoadedAsset {
            static const auto packages = startup_test::UpdatePackageFiles();
            if (auto it = packages.find(path); it != packages.end()) return {it->second, ""};
            if (path == TipCenter::kConfigPath) return {kTipsJson, ""};
            return {"", "not found"};
        });
        Launch();
    }
    void TearDown() override { Shutdown(); }

    // Brings the process to the state just before the download view appears. The order matters:
    // the package and folders come before Versions initializes from them, and the updater joins
    // the engine before the first asynchronous operation that StepUntil waits for.
    void Launch() {
        sandbox = std::make_unique<testing_support::TempDir>();
        engine = std::make_unique<engine::Engine>();
        Versions::Reset();
        engine::AppPackage package;
        std::string error;
        ASSERT_TRUE(engine::AppPackage::Open(TheContent().dir / "v1/app", package, error)) << error;
        package.Install();
        engine::Application::SetPersistentDataPath(*sandbox / "data");
        engine::Application::SetTemporaryCachePath(*sandbox / "cache");
        // A local-area network is the default, so the size prompt stays away unless a test
        // switches to a carrier network.
        engine::Application::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        Strata::Updater::EnsureCreated(*engine);
        auto initialize = Versions::InitializeAsync();
        ASSERT_TRUE(StepUntil([&] { return initialize->isDone(); }));
        engine->CreateNode("UI")->AddComponent<ui::UIStage>();
        host::ExUIPackage::SetLoaderType([] { return std::make_shared<host::ExLoader>(); });
        host::ExUIPackage::InitUiToolkit();
        TipCenter::Instance().InitTips();
        host::AppFacade::Reset();
        // The managers live on this node. It is made after the facade is emptied, so that Serve
        // adds its UrlManager to the new one.
        gameManager = engine->CreateNode("GameManager");
    }
    // Undoes Launch and can run twice, as happens when a test calls Relaunch and TearDown follows.
    // The managers go while the engine still exists, then the static UI and version state, then
    // the engine, and the sandbox last, after everything that may use its files.
    void Shutdown() {
        StopServer();
        if (engine && gameManager) engine->DestroyImmediate(gameManager);
        gameManager = nullptr;
        host::AppFacade::Reset();
        ui::Package::RemoveAllPackages();
        ui::Timers::Instance().Clear();
        ui::Tweens::Instance().KillAll();
        ui::UIRoot::Instance().RemoveChildren();
        host::ExUIPackage::SetLoaderType(nullptr);
        host::ExUIPackage::ClearAllData();
        TipCenter::Instance().tipsMap.clear();
        Versions::Reset();
        engine.reset();
        engine::Application::Reset();
        engine::SceneManager::Reset();
        sandbox.reset();
    }
    // Puts the application back on version 1 with an empty data folder, so each row of a table
    // test has the whole update ahead of it.
    void Relaunch() {
        Shutdown();
        Launch();
    }

    // Starts a server for one build folder and points the UrlManager at it. webFaults spoil
    // answers of the web service, faults spoil file requests. A failed assertion in here leaves
    // only this function, and the test goes on.
    void Serve(const std::string& build, const std::string& versionInfo = "game",
               std::vector<devserver::Fault> webFaults = {}, std::vector<devserver::Fault> faults = {}) {
        StopServer();
        devserver::Options options;
        options.root = TheContent().dir / build;
        ASSERT_EQ(devserver::ParseWebAnswers(Answers(versionInfo), options.webAnswers), "");
        options.webFaults = std::move(webFaults);
        options.faults = std::move(faults);
        server = std::make_unique<devserver::DevServer>(options);
        ASSERT_EQ(server->Start(), "");
        // On a second call this gives back the manager that exists already; its address is
        // rewritten because a new server has a new port.
        auto* url = host::AppFacade::Instance().AddManager<host::UrlManager>(host::ManagerName::Url);
        url->m_serverConfig.gameUrl = server->BaseUrl() + "/";
        // The first number is 1, so the application does not count as an out package.
        url->m_serverConfig.gameKey = "1_0_0_1";
    }
    void StopServer() {
        if (server) server->Stop();
        server.reset();
    }

    // The view may remove itself later, so a wait that can outlast it should look at viewHandle
    // and not at the returned pointer. A second call makes the handle follow the new view.
    DownloadView* AddView() {
        auto* view = engine->CreateNode("DownloadView")->AddComponent<DownloadView>();
        viewHandle = engine::Handle<DownloadView>(view);
        return view;
    }

    // Frames on the manual clock until `done`, each followed by a millisecond for the workers; 30 s at most.
    bool StepUntil(const std::function<bool()>& done) {
        // The limit is real time while the frames are simulated, so a delay in the view passes
        // much faster than its nominal length. The condition is tested before the first frame; if
        // it already holds, nothing is stepped.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine->Step(1.0 / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Gives an empty text while no LuaManager exists, so it can be polled from the first frame on.
    // The scripts join their calls with commas in the order they came.
    std::string LuaCalls() {
        auto* lua = host::AppFacade::Instance().GetManager<host::LuaManager>(host::ManagerName::Lua);
        if (!lua) return "";
        auto result = lua->CallFunction("Calls");
        return result && !result->empty() ? result->front().string().value_or("") : "";
    }
    // Searches for part of the text, so "UpdateFlag" would match a call with either flag value.
    bool Called(const std::string& call) { return LuaCalls().find(call) != std::string::npos; }

    static ui::UIComponent& Pane(const std::shared_ptr<ui::Window>& window) { return *window->contentPane(); }
    // The tip page of the update loading window is showing.
    bool LoadingTipShown() {
        // Every link is checked because the view creates its manager and window only after some
        // frames and may itself be gone already.
        auto* view = viewHandle.Get();
        return view && view->updateLoadingManager && view->updateLoadingManager->updateWnd &&
               Pane(view->updateLoadingManager->updateWnd).GetController("Ctrl_Tip")->selectedIndex() == 1;
    }
    // Nothing is checked for null here; call it only after LoadingTipShown has been true or once
    // the window is known to exist.
    std::shared_ptr<ui::Window> LoadingWnd() { return viewHandle->updateLoadingManager->updateWnd; }
    static std::string Text(const std::shared_ptr<ui::Window>& window, std::string_view name) {
        return Pane(window).GetChildByPath<ui::TextField>(name)->text();
    }
    static ui::Button& Button(const std::shared_ptr<ui::Window>& window, std::string_view name) {
        return *Pane(window).GetChildByPath<ui::Button>(name);
    }

    // Bytes the view will find missing: the server's manifests fetched and sized as the view does.
    std::uint64_t MissingBytes() {
        // Repeats the view's check without activating the result, so the installed version stays
        // as it was and the view still finds the same bytes missing.
        Versions::DownloadURL = server->BaseUrl() + "/Bundles/";
        const std::vector<std::string> manifests = {"game"};
        auto update = Versions::UpdateAsync(manifests);
        EXPECT_TRUE(StepUntil([&] { return update->isDone(); }));
        auto size = Versions::GetDownloadSizeAsync(*update, {});
        EXPECT_TRUE(StepUntil([&] { return size->isDone(); }));
        // Disposed only after the size is known, because the size operation was made from this
        // update.
        update->Dispose();
        return size->totalSize;
    }

    testing_support::LogCapture log;
    std::unique_ptr<testing_support::TempDir> sandbox;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<devserver::DevServer> server;
    engine::Node* gameManager = nullptr;
    engine::Handle<DownloadView> viewHandle;
};

TEST_F(DownloadViewTest, DownloadsTheNewContentAndStartsTheScripts) {
    Serve("v2");
    auto* view = AddView();
    // These are the values before the web service has answered. "empty" gives way to the answer's
    // version_info, "game", during the run below.
    EXPECT_EQ(view->_versionManifests, "empty");
    EXPECT_EQ(view->_ShowTipsSize, 1048576u);
    ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); })) << LuaCalls();
    // No frame runs between the wait and this comparison, so UpdateFlag has to follow GoToLoginUI
    // within the same frame.
    EXPECT_EQ(LuaCalls(), "Main,GoToLoginUI,UpdateFlag true");
    EXPECT_TRUE(log.Has("===--DownloadView Start"));
    EXPECT_TRUE(log.Has("===--DownloadView InitDownUrl"));
    EXPECT_TRUE(log.Has("downloadAsync.status = Success"));
    EXPECT_EQ(view->_versionManifests, "game");
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
    EXPECT_FALSE(view->isDownNewFile);
    EXPECT_FALSE(view->updateLoadingManager->updateWnd->isShowing());
    EXPECT_EQ(host::AppFacade::Instance()
                  .GetManager<host::UrlManager>(host::ManagerName::Url)
                  ->GetServerData("version_info"),
              "game");
}

// Every failure of the update query shows its text on the tip page; "retry" asks again and succeeds.
TEST_F(DownloadViewTest, FailedQueriesOfferARetryThatAsksAgain) {
    struct Case {
        devserver::Fault fault;
        std::string textPrefix;
    } cases[] = {
        {{.times = 3, .status = 500}, "连接失败error: "},  // first attempt and both retries fail
        {{.times = 1, .code = 3}, "服务器错误3"},
        {{.times = 1, .emptyBody = true}, "null"},
        {{.times = 1, .zipBody = true}, "服务器错误null"},  // zip bytes where JSON was expected
    };
    // The fixture's own launch is thrown away as well, so the first row starts like the others.
    for (const auto& c : cases) {
        Relaunch();
        // Each fault ends after its number of times. With times = 3 the first attempt and two
        // automatic retries use it up, and the request made by the click is the fourth and
        // succeeds.
        Serve("v2", "game", {c.fault});
        AddView();
        ASSERT_TRUE(StepUntil([&] { return LoadingTipShown(); })) << c.textPrefix;
        // Compares only the beginning, since the rest of the message depends on how the request
        // failed.
        EXPECT_TRUE(Text(LoadingWnd(), "Txt_Tip").starts_with(c.textPrefix)) << Text(LoadingWnd(), "Txt_Tip");
        EXPECT_EQ(Button(LoadingWnd(), "Btn_Sure").title(), "重试");
        // The scripts must not start while the player has yet to choose.
        EXPECT_FALSE(Called("Main"));
        Button(LoadingWnd(), "Btn_Sure").Click();
        ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); })) << c.textPrefix;
    }
}

// Without "version_info" the first check asks for the version file "empty", which the server lacks.
TEST_F(DownloadViewTest, AFailedManifestOffersARetryOfTheCheck) {
    Serve("v2", "");
    auto* view = AddView();
    // Also ends when the scripts start, so a view that goes on without the prompt does not use up
    // the 30 seconds.
    ASSERT_TRUE(StepUntil([&] {
        const auto* wnd = view->updateLoadingManager ? view->updateLoadingManager->tipWnd.get() : nullptr;
        return (wnd && wnd->isShowing()) || Called("Main");
    }));
    // This failure uses the separate tip window and not the tip page of the loading window. The
    // copied pointer keeps the window alive through the click.
    const auto tipWnd = view->updateLoadingManager->tipWnd;
    EXPECT_EQ(Text(tipWnd, "Txt_Tip"), "连接失败{0}");  // the text as it is, unformatted
    EXPECT_EQ(Button(tipWnd, "Btn_Sure").title(), "重试");
    EXPECT_EQ(view->_versionManifests, "empty");
    view->_versionManifests = "game";  // the server's manifest is there now
    Button(tipWnd, "Btn_Sure").Click();
    ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); }));
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
}

TEST_F(DownloadViewTest, AFailedDownloadOffersARetryOfTheCheck) {
    // The query and the manifest succeed; only the data bundle's file is refused, so the failure
    // falls into the download itself.
    Serve("v2", "game", {}, {{.pathPrefix = "/Bundles/Android/data", .status = 404}});
    AddView();
    ASSERT_TRUE(StepUntil([&] { return LoadingTipShown(); }));
    EXPECT_EQ(Text(LoadingWnd(), "Txt_Tip"), "下载失败");
    EXPECT_TRUE(log.Has("downloadAsync.status = Failed"));
    Serve("v2");  // the update server is back, on a new port
    // This retry repeats the check and not the query, so the view does not ask the web service for
    // the new address. The test has to set it.
    Versions::DownloadURL = server->BaseUrl() + "/Bundles/";
    Button(LoadingWnd(), "Btn_Sure").Click();
    ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); }));
    EXPECT_EQ(LuaCalls(), "Main,GoToLoginUI,UpdateFlag true");
}

TEST_F(DownloadViewTest, AnUpdateThatDoesNotFitSaysWhatItNeedsKeepsTheOldContentAndOffersARetry) {
    std::uint64_t asked = 0;
    // Replaces the disk query by one that reports 10 free bytes. The hook is static and refers to
    // a local variable, so it is put back further down.
    Strata::DownloadVersions::FreeSpace = [&asked](const std::string&) {
        ++asked;
        return std::optional<std::uint64_t>(10);
    };
    Serve("v2");
    AddView();
    ASSERT_TRUE(StepUntil([&] { return LoadingTipShown(); }));
    // Shows that the replaced query was really used, so the tip does not come from some other
    // failure.
    EXPECT_GT(asked, 0u);
    const std::string text = Text(LoadingWnd(), "Txt_Tip");
    // The amount depends on the size of the built bundle, so only its form is checked: a number
    // and a unit.
    EXPECT_TRUE(std::regex_match(text, std::regex("空间不足，还需 [0-9.]+ (B|KB|MB)"))) << text;
    EXPECT_EQ(Versions::ManifestsVersion(), "1");  // nothing switched
    // Put back before the click, so that the repeated check finds room.
    Strata::DownloadVersions::FreeSpace = Strata::DownloadVersions::DefaultFreeSpace;
    Button(LoadingWnd(), "Btn_Sure").Click();
    ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); }));
    EXPECT_EQ(Versions::ManifestsVersion(), "2");
}

// The size prompt on a carrier network from 1 MiB of missing bytes on, never on a local-area network.
TEST_F(DownloadViewTest, LargeDownloadsOnACarrierNetworkAskFirst) {
    struct Case {
        engine::NetworkReachability network;
        const char* build;
        std::uint64_t missing;
        bool prompts;
    } cases[] = {
        {engine::NetworkReachability::ReachableViaCarrierDataNetwork, "v4", kMiB, true},
        {engine::NetworkReachability::ReachableViaCarrierDataNetwork, "v5", kMiB - 1, false},
        {engine::NetworkReachability::ReachableViaLocalAreaNetwork, "v4", kMiB, false},
    };
    // The rows differ in one thing at a time: one byte less at the same network, then the same
    // size at another network.
    for (const auto& c : cases) {
        Relaunch();
        // Cleared after the relaunch, so the single successful download counted below belongs to
        // this row.
        log.Clear();
        Serve(c.build);
        // Makes sure that the row really sits at the limit; a build of another size would let the
        // prompt check pass for the wrong reason.
        ASSERT_EQ(MissingBytes(), c.missing) << c.build;
        engine::Application::SetInternetReachability(c.network);
        auto* view = AddView();
        ASSERT_EQ(view->_ShowTipsSize, kMiB);
        // Either outcome ends the wait, so a row without a prompt does not run into the time
        // limit. Which one came is checked next.
        ASSERT_TRUE(StepUntil([&] { return LoadingTipShown() || Called("GoToLoginUI"); }));
        EXPECT_EQ(LoadingTipShown(), c.prompts) << c.build;
        // "v4" gives "4", the version expected after the update.
        const std::string version = std::string(c.build).substr(1);
        if (c.prompts) {
            EXPECT_EQ(Text(LoadingWnd(), "Txt_Tip"), "需要下载" + Strata::Utility::FormatBytes(c.missing));
            EXPECT_EQ(Button(LoadingWnd(), "Btn_Sure").title(), "确定");
            EXPECT_EQ(Button(LoadingWnd(), "Btn_Cancel").title(), "取消");
            EXPECT_EQ(Versions::ManifestsVersion(), "1");  // nothing activated before the player agrees
            Button(LoadingWnd(), "Btn_Sure").Click();
            ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); }));
        }
        EXPECT_EQ(Versions::ManifestsVersion(), version) << c.build;
        EXPECT_EQ(log.Count("downloadAsync.status = Success"), 1) << c.build;
    }
}

TEST_F(DownloadViewTest, CancellingTheSizePromptQuits) {
    Serve("v4");
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    AddView();
    ASSERT_TRUE(StepUntil([&] { return LoadingTipShown(); }));
    Button(LoadingWnd(), "Btn_Cancel").Click();
    // Checked right after the click, without a frame between: the request to quit is made by the
    // button's handler itself.
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_FALSE(Called("Main"));
}

// A later arrival in the login scene: the manifest changed but every bundle is there already.
TEST_F(DownloadViewTest, NewFilesForRunningScriptsRestartThemAndTheViewGoes) {
    Serve("v2");
    AddView();
    ASSERT_TRUE(StepUntil([&] { return Called("GoToLoginUI"); }));
    // The engine and its scripts keep running here and the client is on version 2, so the next
    // view meets scripts that have already started.
    Serve("v3");
    EXPECT_EQ(MissingBytes(), 0u);
    // AddView overwrites viewHandle, so the handle of the first view is copied to test it
    // afterwards.
    const auto first = viewHandle;
    AddView();
    EXPECT_TRUE(first);
    // The second view removes itself when it is done, and its handle turning false is the signal.
    ASSERT_TRUE(StepUntil([&] { return !viewHandle; })) << LuaCalls();
    // The list continues from the first arrival, so both views reached the same script state. The
    // second adds UpdateAllToRestart and UpdateFlag, but no second Main or GoToLoginUI.
    EXPECT_EQ(LuaCalls(), "Main,GoToLoginUI,UpdateFlag true,UpdateAllToRestart,UpdateFlag true");
    EXPECT_EQ(Versions::ManifestsVersion(), "3");
}

}  // namespace
