/*
 * Drives the start-up windows, the text table and the picture loader, then checks texts,
 * controller pages, window state and log lines. The fixture serves packages and texts from the
 * `files` map and pictures from a temporary folder, so a test changes the input by editing the
 * map. A test opens a window, clicks its buttons and reads back what changed; time moves on
 * through Step. The toolkit, the asset source and the text table are process-wide, so the fixture
 * resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "resources/ui_asset_source.h"
#include "resources/ui_package_manager.h"
#include "startup/ex_loader.h"
#include "startup/health_tips_view.h"
#include "startup/start_up_wnd_manager.h"
#include "startup/tip_center.h"
#include "startup/update_packages.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/button.h"
#include "ui/font_manager.h"
#include "ui/package.h"
#include "ui/timers.h"
#include "ui/tweens.h"
#include "ui/ui_fixture.h"
#include "ui/ui_root.h"
#include "ui/ui_stage.h"

namespace {

using host::ExUIPackage;
using host::HealthTipsView;
using host::StartUpWndManager;
using host::TipCenter;

using ui_test::Png;

const char* kHealthTipsJson = R"({
  "name": "健康游戏公告", "id": "health",
  "components": [
    {"name": "HealthTips", "size": [1080, 1920], "transitions": [{"name": "ani_health_tips", "duration": 1.0}],
     "children": [{"type": "text", "name": "txtHealthTips"}]},
    {"name": "Splash", "size": [1080, 1920], "transitions": [{"name": "ani_health_tips", "duration": 0.2}],
     "children": [{"type": "loader", "name": "loader"}]}
  ]
})";

const char* kResHealthTipsJson = R"({"name": "资源_健康游戏公告", "id": "res_health"})";

// "sure" appears twice with different texts, so a lookup shows which row won.
const char* kTipsJson = R"({"tips": [
  {"name": "tips", "zh_cn": "提示", "en": "Tips"},
  {"name": "doing_update", "zh_cn": "正在更新"},
  {"name": "error_title", "zh_cn": "错误"},
  {"name": "sure", "zh_cn": "确定"},
  {"name": "update_title", "zh_cn": "更新公告"},
  {"name": "sure", "zh_cn": "second sure"}
]})";

// The UI toolkit on an engine with a UIStage and a manual clock; UI packages, the text table and the
// streaming-assets pictures served from memory and a temporary folder.
class StartUpWindowsTest : public ::testing::Test {
  protected:
    // The order matters: Reset clears what an earlier test left, the files and pictures are in
    // place before anything loads, and InitTips comes last because it reads its config through the
    // asset source set here.
    StartUpWindowsTest() {
        Reset();
        files = startup_test::UpdatePackageFiles();
        files[HealthTipsView::kHealthTipsPath + "_fui"] = kHealthTipsJson;
        files[HealthTipsView::kResHealthTipsPath + "_fui"] = kResHealthTipsJson;
        files[TipCenter::kConfigPath] = kTipsJson;
        // The lambda uses the fixture's members, so the source has to be removed before they are
        // destroyed; the destructor's Reset does that. Paths are recorded before the lookup, so
        // `asked` holds misses too.
        host::SetUiAssetSource([this](const std::string& path) -> ui::LoadedAsset {
            asked.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return {"", "not found"};
            return {it->second, ""};
        });
        // The pictures differ in size, 4x4 and 2x3, so a texture's width or height tells which one
        // was loaded.
        dir.Write("assets/Loading.png", Png(4, 4));
        dir.Write("assets/Logo.png", Png(2, 3));
        engine::Application::SetStreamingAssetsPath(dir / "assets");
        engine.CreateNode("UI")->AddComponent<ui::UIStage>();
        ExUIPackage::SetLoaderType([] { return std::make_shared<host::ExLoader>(); });
        ExUIPackage::InitUiToolkit();
        TipCenter::Instance().InitTips();
    }
    ~StartUpWindowsTest() override { Reset(); }

    static void Reset() {
        ui_test::ResetToolkit();
        ExUIPackage::SetLoaderType(nullptr);
        ExUIPackage::ClearAllData();
        host::SetUiAssetSource(nullptr);
        TipCenter::Instance().tipsMap.clear();
    }

    // `seconds` is the length of one frame, not the total: Step(0.05, 29) advances 1.45 seconds in
    // 29 updates.
    void Step(double seconds, int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(seconds);
    }

    static ui::UIComponent& Pane(const std::shared_ptr<ui::Window>& window) { return *window->contentPane(); }
    // A null result becomes an exception naming the path, so the test fails with a readable
    // message instead of using a null reference.
    template <class T>
    static T& Child(const std::shared_ptr<ui::Window>& window, std::string_view path) {
        T* child = Pane(window).GetChildByPath<T>(path);
        if (!child) throw std::runtime_error("no child " + std::string(path));
        return *child;
    }
    static std::string Text(const std::shared_ptr<ui::Window>& window, std::string_view path) {
        return Child<ui::TextField>(window, path).text();
    }
    static int Page(const std::shared_ptr<ui::Window>& window, std::string_view controller) {
        return Pane(window).GetController(controller)->selectedIndex();
    }
    static ui::Button& Button(const std::shared_ptr<ui::Window>& window, std::string_view name) {
        return Child<ui::Button>(window, name);
    }

    // Members are destroyed in reverse order, so the engine goes first, while the log, the folder
    // and the files are still there.
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
    engine::Engine engine;
};

// The cases share one TipCenter, so they also show that loading drops the earlier table: "tips" is
// loaded by the first case and reads as an empty string in the fifth. A row without "zh_cn" is no
// error, but a "name" or "zh_cn" that is not a string stops the loading there. Rows before the bad
// one stay usable and later ones are not reached: with a bad b, a still gives "A" and c gives an
// empty string.
TEST_F(StartUpWindowsTest, TextTableFirstElementWinsAndBadMembersEndTheLoading) {
    struct Case {
        std::string config;  // empty: no asset
        std::map<std::string, std::string> expected;
        bool completed;  // "InitTips() 2" logged
    } cases[] = {
        {kTipsJson, {{"tips", "提示"}, {"sure", "确定"}, {"doing_update", "正在更新"}}, true},
        {R"({"tips": [{"name": "a", "zh_cn": "A"}, {"name": "b", "en": "B"}]})",
         {{"a", "A"}, {"b", ""}},
         true},
        {R"({"tips": [{"name": "a", "zh_cn": "A"}, {"name": "b", "zh_cn": 2}, {"name": "c", "zh_cn": "C"}]})",
         {{"a", "A"}, {"b", ""}, {"c", ""}},
         false},
        {R"({"tips": [{"name": "a", "zh_cn": "A"}, {"name": 5}, {"name": "c", "zh_cn": "C"}]})",
         {{"a", "A"}, {"c", ""}},
         false},
        {R"({"other": []})", {{"tips", ""}}, false},
        {R"({"tips": {"name": "a"}})", {{"a", ""}}, false},
        {"not json", {{"a", ""}}, false},
        {"", {{"tips", ""}, {"sure", ""}}, false},
    };
    for (const auto& c : cases) {
        if (c.config.empty())
            files.erase(TipCenter::kConfigPath);
        else
            files[TipCenter::kConfigPath] = c.config;
        // The constructor's InitTips and earlier cases may have logged the same completion line.
        log.Clear();
        TipCenter::Instance().InitTips();
        for (const auto& [key, text] : c.expected)
            EXPECT_EQ(TipCenter::Instance().GetTipStr(key), text) << c.config;
        EXPECT_EQ(log.Has("InitTips() 2"), c.completed) << c.config;
    }
    files[TipCenter::kConfigPath] = kTipsJson;
    TipCenter::Instance().InitTips();
    EXPECT_EQ(TipCenter::Instance().tipsMap.at("tips").at("en"), "Tips");  // every column is kept
    EXPECT_EQ(TipCenter::Instance().tipsMap.at("tips").at("name"), "tips");
}

TEST_F(StartUpWindowsTest, UpdateLoadingShowsProgressTextAndBar) {
    StartUpWndManager wnd;
    // InitTips in the constructor has already asked for the text table; clearing leaves just the
    // requests made by OnInit.
    asked.clear();
    wnd.OnInit();
    ASSERT_EQ(asked.size(), 3u);  // "Res_Update" (with its texture) before "Update"
    EXPECT_EQ(asked[0], StartUpWndManager::kResUpdatePath + "_fui");
    EXPECT_EQ(asked[2], StartUpWndManager::kUpdatePath + "_fui");

    wnd.StartUpdateLoading();
    EXPECT_TRUE(log.Has("===--Main StartUpdateLoading"));
    ASSERT_TRUE(wnd.updateWnd);
    EXPECT_TRUE(wnd.updateWnd->isShowing());
    EXPECT_EQ(wnd.updateWnd->pivotX(), 0.5f);
    EXPECT_EQ(wnd.updateWnd->RectInRoot(), (engine::Rect{0, 0, 1080, 1920}));
    auto& bg = Child<ui::Loader>(wnd.updateWnd, "Image_Bg");
    ASSERT_NE(dynamic_cast<host::ExLoader*>(&bg), nullptr);
    EXPECT_EQ(bg.url(), "Loading.png");  // "LocalRes/" dropped: the streaming-assets file
    ASSERT_TRUE(bg.texture());
    EXPECT_EQ(bg.texture()->width(), 4);
    EXPECT_EQ(wnd.ProgressValue, &Child<ui::ProgressBar>(wnd.updateWnd, "pb"));
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_Tip"), 0);

    // Without a text of its own the call takes "doing_update" from the table and appends the size
    // text, "正在更新" + "12 MB/40 MB". In the next call a text is given and the size is not, so that
    // text stands alone.
    wnd.UpdateLoadingProgress(40, std::nullopt, "12 MB/40 MB");
    EXPECT_EQ(Text(wnd.updateWnd, "title_Value"), "正在更新12 MB/40 MB");
    EXPECT_EQ(wnd.ProgressValue->value(), 40);
    wnd.UpdateLoadingProgress(7, "检查更新", std::nullopt);
    EXPECT_EQ(Text(wnd.updateWnd, "title_Value"), "检查更新");

    auto first = wnd.updateWnd;
    // The bar stood at 7 after the last call, so reading 0 below proves the reset, and the equal
    // pointers show that no second window was made.
    wnd.StartUpdateLoading();  // reused, and back to 0
    EXPECT_EQ(wnd.updateWnd, first);
    EXPECT_EQ(wnd.ProgressValue->value(), 0);
}

TEST_F(StartUpWindowsTest, LoadingTipReplacesHandlersAndHidesItsPageOnConfirm) {
    StartUpWndManager wnd;
    wnd.OnInit();
    wnd.StartUpdateLoading();
    std::vector<std::string> calls;
    // The fourth argument picks the layout: 0 for one button, 1 for confirm and cancel. The tip is
    // set twice before any click, so handlers that piled up would record both "first" and
    // "second".
    wnd.SetUpdateLoadingTip(
        "first", "重试", [&] { calls.push_back("first"); }, 0, "", nullptr);
    wnd.SetUpdateLoadingTip(
        "网络错误", "重试", [&] { calls.push_back("second"); }, 0, "", nullptr);
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_Tip"), 1);
    EXPECT_EQ(Text(wnd.updateWnd, "Txt_Title"), "提示");
    EXPECT_EQ(Text(wnd.updateWnd, "Txt_Tip"), "网络错误");
    EXPECT_EQ(Button(wnd.updateWnd, "Btn_Sure1").title(), "重试");
    EXPECT_EQ(Button(wnd.updateWnd, "Btn_Cancel").title(), "Cancel");  // one button: cancel untouched
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_BtnType"), 0);
    // The one-button layout is confirmed through Btn_Sure here and the two-button layout through
    // Btn_Sure1 below, so both buttons need the handler.
    Button(wnd.updateWnd, "Btn_Sure").Click();
    EXPECT_EQ(calls, std::vector<std::string>{"second"});  // replaced, not added
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_Tip"), 0);

    wnd.SetUpdateLoadingTip(
        "大小", "确定", [&] { calls.push_back("sure"); }, 1, "取消", [&] { calls.push_back("cancel"); });
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_BtnType"), 1);
    EXPECT_EQ(Button(wnd.updateWnd, "Btn_Cancel").title(), "取消");
    Button(wnd.updateWnd, "Btn_Cancel").Click();
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_Tip"), 1);  // cancelling leaves the page up
    Button(wnd.updateWnd, "Btn_Sure1").Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "cancel", "sure"}));
    // Null handlers are accepted. The tip is set again so that OnHideLoadingTip is tried by
    // itself, without a click that would hide the page.
    wnd.SetUpdateLoadingTip("x", "y", nullptr, 0, "", nullptr);
    wnd.OnHideLoadingTip();
    EXPECT_EQ(Page(wnd.updateWnd, "Ctrl_Tip"), 0);
}

TEST_F(StartUpWindowsTest, TipWindowSelectsTheErrorPageAndOpensTheErrorWindow) {
    StartUpWndManager wnd;
    wnd.OnInit();
    for (const std::string errorStr : {"", "disk full"}) {
        // Turns true only if the handler ran and found the window already hidden.
        bool hiddenFirst = false;
        wnd.ShowTipWnd(
            "连接失败", "重试", [&] { hiddenFirst = !wnd.tipWnd->isShowing(); }, errorStr, 0, "", nullptr);
        EXPECT_TRUE(log.Has("===--ShowTipWnd 连接失败"));
        ASSERT_TRUE(wnd.tipWnd);
        EXPECT_TRUE(wnd.tipWnd->isShowing());
        EXPECT_EQ(Text(wnd.tipWnd, "Txt_Title"), "提示");
        EXPECT_EQ(Text(wnd.tipWnd, "Txt_Tip"), "连接失败");
        EXPECT_EQ(Page(wnd.tipWnd, "Ctrl_ExistError"), errorStr.empty() ? 0 : 1) << errorStr;
        EXPECT_EQ(Button(wnd.tipWnd, "Btn_Tip").title(), "?");

        Button(wnd.tipWnd, "Btn_Tip").Click();
        ASSERT_TRUE(wnd.errorWnd);
        EXPECT_TRUE(wnd.errorWnd->isShowing());
        EXPECT_EQ(Text(wnd.errorWnd, "Com_Error.Txt_Content"), errorStr);
        EXPECT_EQ(Text(wnd.errorWnd, "Txt_Title"), "错误");
        EXPECT_EQ(Button(wnd.errorWnd, "Btn_Sure").title(), "确定");
        Button(wnd.errorWnd, "Btn_Sure").Click();
        EXPECT_FALSE(wnd.errorWnd->isShowing());

        Button(wnd.tipWnd, "Btn_Sure").Click();
        EXPECT_TRUE(hiddenFirst);  // the window hides before the call runs
        EXPECT_FALSE(wnd.tipWnd->isShowing());
    }
    EXPECT_TRUE(log.Has("===--ShowErrorWnd disk full"));
}

TEST_F(StartUpWindowsTest, UpdateNoticeStaysAfterConfirmAndDestroyClosesEverything) {
    auto wnd = std::make_unique<StartUpWndManager>();
    wnd->OnInit();
    wnd->HideWnd();
    // Has looks for a substring, so HideWnd must log nothing containing "Hide" while there is no
    // update window.
    EXPECT_FALSE(log.Has("Hide"));  // no update loading window yet
    int confirmed = 0;
    wnd->ShowUpdateTipView("新版本", [&] { ++confirmed; });
    EXPECT_EQ(Text(wnd->updateTipWnd, "Txt_Title"), "更新公告");
    EXPECT_EQ(Text(wnd->updateTipWnd, "Txt_Tip"), "新版本");
    EXPECT_EQ(Button(wnd->updateTipWnd, "Btn_Sure").title(), "确定");
    Button(wnd->updateTipWnd, "Btn_Sure").Click();
    EXPECT_EQ(confirmed, 1);
    // Unlike the tip window, this one runs the handler on confirm but stays open; closing it takes
    // HideUpdateTipView.
    EXPECT_TRUE(wnd->updateTipWnd->isShowing());
    wnd->HideUpdateTipView();
    EXPECT_FALSE(wnd->updateTipWnd->isShowing());

    wnd->StartUpdateLoading();
    wnd->ShowTipWnd("t", "b", nullptr, "e", 0, "", nullptr);
    wnd->ShowErrorWnd("e");
    wnd->HideWnd();
    EXPECT_TRUE(log.Has("Hide"));
    EXPECT_FALSE(wnd->updateWnd->isShowing());

    // Handles are taken while the windows exist, because OnDestroy empties the manager's pointers.
    // A handle turns false once its object is gone, which tells a destroyed window from one the
    // manager merely let go.
    std::vector<engine::Handle<ui::UIObject>> windows{wnd->updateWnd.get(), wnd->tipWnd.get(),
                                                      wnd->errorWnd.get(), wnd->updateTipWnd.get()};
    wnd->OnDestroy();
    for (const auto& window : windows) EXPECT_FALSE(window);
    EXPECT_FALSE(wnd->updateWnd || wnd->tipWnd || wnd->errorWnd || wnd->updateTipWnd);
    EXPECT_EQ(wnd->ProgressValue, nullptr);
    EXPECT_FALSE(ui::Package::GetByName("游戏更新"));
    EXPECT_FALSE(ui::Package::GetByName("资源_游戏更新"));
    EXPECT_TRUE(ui::UIRoot::Instance().children().empty());
    wnd.reset();  // a second clean-up finds nothing to do
}

TEST_F(StartUpWindowsTest, SplashStaysOneAndAHalfSecondsThenTheNoticeAnimates) {
    auto* view = engine.CreateNode("StartUpViewGO")->AddComponent<HealthTipsView>();
    int ended = 0;
    view->StartHealth([&] { ++ended; }, true);
    ASSERT_TRUE(view->healthTipsWnd);
    // This second owner keeps the splash object alive after the view lets it go, so isDisposed can
    // still be asked and its address cannot be reused by the next window.
    auto splash = view->healthTipsWnd;
    EXPECT_EQ(view->shownWindow(), "Splash");
    EXPECT_TRUE(splash->isShowing());
    auto& logo = Child<ui::Loader>(splash, "loader");
    EXPECT_EQ(logo.url(), "Logo.png");
    ASSERT_TRUE(logo.texture());
    EXPECT_EQ(logo.texture()->height(), 3);
    ASSERT_NE(view->viewAni, nullptr);
    EXPECT_FALSE(view->viewAni->playing());  // the splash's animation is taken, not played

    // 29 frames of 0.05 s stop just short of 1.5 s and two more pass it. Staying a frame away on
    // either side keeps rounding of the summed steps from deciding the result.
    Step(0.05, 29);  // 1.45 s
    EXPECT_EQ(view->healthTipsWnd, splash);
    EXPECT_TRUE(splash->isShowing());
    Step(0.05, 2);  // 1.55 s
    ASSERT_TRUE(view->healthTipsWnd);
    EXPECT_NE(view->healthTipsWnd, splash);
    EXPECT_TRUE(splash->isDisposed());
    EXPECT_EQ(view->shownWindow(), "HealthTips");
    EXPECT_EQ(view->txtHealthTips->text(), HealthTipsView::kHealthNotice);
    EXPECT_TRUE(view->healthTipsWnd->isShowing());
    EXPECT_TRUE(view->viewAni->playing());
    EXPECT_EQ(ended, 0);
    // 11 frames of 0.1 s make 1.1 s, past the notice's 1.0 s animation. The count of 1 also rules
    // out a second call.
    Step(0.1, 11);
    EXPECT_EQ(ended, 1);  // when the notice animation ends
}

TEST_F(StartUpWindowsTest, NoticeAtOnceAndDestroyingTheViewClosesItAndRemovesItsPackages) {
    auto* view = engine.CreateNode("StartUpViewGO")->AddComponent<HealthTipsView>();
    // With false the splash is skipped, so the notice window is there as soon as the call returns,
    // before any frame is stepped.
    view->StartHealth(nullptr, false);
    ASSERT_TRUE(view->healthTipsWnd);
    EXPECT_EQ(view->shownWindow(), "HealthTips");
    EXPECT_EQ(Text(view->healthTipsWnd, "txtHealthTips"), HealthTipsView::kHealthNotice);
    EXPECT_NE(HealthTipsView::kHealthNotice.find("注意自我保护，谨防受骗上当\n"), std::string::npos);
    engine::Handle<ui::UIObject> window(view->healthTipsWnd.get());
    ASSERT_TRUE(ui::Package::GetByName("健康游戏公告"));
    ASSERT_TRUE(ui::Package::GetByName("资源_健康游戏公告"));

    engine.Destroy(view);  // while the animation still plays
    // 0.1 s is well inside the 1.0 s animation, so its natural end cannot be what closes the
    // window.
    Step(0.1, 1);
    EXPECT_FALSE(window);
    EXPECT_TRUE(ui::UIRoot::Instance().children().empty());
    EXPECT_FALSE(ui::Package::GetByName("健康游戏公告"));
    EXPECT_FALSE(ui::Package::GetByName("资源_健康游戏公告"));
}

// A missing picture is not a failed load: it gives a texture of width 0 and logs no error. The
// address with ".." leads back to the real Logo.png, which is 2 wide, yet it must give width 0 and
// one error line. That shows it is refused for its path and not because the file is absent.
TEST_F(StartUpWindowsTest, LocalPicturesComeFromTheStreamingAssets) {
    struct Case {
        std::string address;
        std::string url;  // after loading
        int width;        // -1: the load failed
        std::string error;
    } cases[] = {
        {"LocalRes/Logo.png", "Logo.png", 2, ""},
        {"Loading.png", "Loading.png", 4, ""},
        {"LocalRes/Missing.png", "Missing.png", 0, ""},  // an empty texture
        {"LocalRes/../assets/Logo.png", "../assets/Logo.png", 0, "outside the streaming assets refused"},
    };
    for (const auto& c : cases) {
        // With a fresh loader for each case the texture has one user, which is why its count must
        // be exactly 1.
        auto loader = ui::ObjectFactory::NewLoader();
        log.Clear();
        loader->SetUrl(c.address);
        EXPECT_EQ(loader->url(), c.url);
        EXPECT_EQ(loader->loadFailed(), c.width < 0) << c.address;
        if (c.width >= 0) {
            ASSERT_TRUE(loader->texture()) << c.address;
            EXPECT_EQ(loader->texture()->width(), c.width) << c.address;
            EXPECT_EQ(loader->texture()->refCount(), 1);
        }
        EXPECT_EQ(log.Errors(), c.error.empty() ? 0 : 1) << c.address;
        EXPECT_TRUE(c.error.empty() || log.Has(c.error)) << c.address;
    }
    auto loader = ui::ObjectFactory::NewLoader();
    loader->SetUrl("Logo.png");
    auto logo = loader->texture();
    loader->Dispose();  // the reference goes back; the picture itself is never disposed by the toolkit
    EXPECT_EQ(logo->refCount(), 0);
    EXPECT_FALSE(logo->disposed());
}

}  // namespace
