// The UI toolkit seen from real Lua: building a window from a package, the click handler, controllers
// and transitions on the manual clock, objects that read nil once disposed, and who keeps the objects
// the scripts create.
#include "ui/lua_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/lua_test_util.h"
#include "lua/state.h"
#include "sample_packages.h"
#include "ui/button.h"
#include "ui/loader.h"
#include "ui/tree_dump.h"
#include "ui/window.h"

namespace ui_test {
namespace {

using lua_test::ErrorOf;
using lua_test::Eval;

// Adds nothing to ui::Loader; only its C++ type differs, and that type is not among the classes
// scripts know.
class MarkedLoader : public ui::Loader {};

class UiBindingsTest : public UITest {
  protected:
    // The packages are loaded before any script runs, so a test can create "Main" in its first
    // chunk.
    UiBindingsTest() {
        AddSampleAssets(assets);
        ui::Package::AddPackage(kResPath, assets.Function());
        ui::Package::AddPackage(kUpdatePath, assets.Function());
        ui::RegisterUiBindings(state);
    }

    // The leading "=" makes Lua use the rest, "test", as the chunk name in its messages.
    bool Run(const std::string& code) { return state.DoString(code, "=test"); }
    // The placeholder makes a failed or non-string expression show up as a plain mismatch in
    // EXPECT_EQ.
    std::string String(const std::string& expression) {
        auto value = Eval(state, expression);
        return value && value->string() ? *value->string() : "<not a string>";
    }
    // Only a real boolean true passes; a number or a string, though truthy in Lua, does not. In an
    // "a and b" expression the result is the last operand reached, so that is the one whose type
    // is checked.
    bool True(const std::string& expression) {
        auto value = Eval(state, expression);
        return value && value->type() == LUA_TBOOLEAN && value->truthy();
    }

    // A window with the package's "Main" component, made and shown by the script.
    void ShowMainWindow() {
        // The variables are globals on purpose of scope: later chunks in the same state go on
        // using pane and window.
        ASSERT_TRUE(Run(R"(
            pane = UI.UIPackage.CreateObject("Update", "Main")
            window = UI.Window.New()
            window.name = "MainWnd"
            window.contentPane = pane
            window:Show()
        )"));
    }

    // Null both when the root has no child of that name and when that child is not a window. A
    // hidden window has left the root, so it is not found either.
    ui::Window* ShownWindow(const std::string& name) const {
        return dynamic_cast<ui::Window*>(ui::UIRoot::Instance().GetChild(name));
    }

    MemoryAssets assets;
    // Declared after the assets, so it is destroyed before them.
    lua::State state;
};

TEST_F(UiBindingsTest, ScriptsBuildAWindowFromAPackageAndShowIt) {
    ShowMainWindow();
    ASSERT_TRUE(Run(R"(
        pane:GetChild("title_Value").text = "版本 2"
        pane:GetChild("Btn_Sure").title = "进入游戏"
        pane:GetChildByPath("Com_Error.Txt_Content").text = "notice"
        window:MakeFullScreen()
    )"));
    ui::Window* window = ShownWindow("MainWnd");
    ASSERT_NE(window, nullptr);
    // The dump is taken from the C++ side, so it proves that the script's assignments reached the
    // real objects.
    const auto dump = ui::DumpTree(ui::UIRoot::Instance(), true);
    const auto has = [&](const std::string& text) {
        return std::any_of(dump.begin(), dump.end(),
                           [&](const auto& line) { return line.find(text) != line.npos; });
    };
    EXPECT_TRUE(has(R"(text="版本 2")"));
    EXPECT_TRUE(has(R"(title="进入游戏")"));
    EXPECT_TRUE(has(R"(text="notice")"));

    // Each object reads as its own class and keeps one identity; a window has the component methods.
    const struct {
        const char* expression;
        const char* className;
    } classes[] = {
        {"window", "UI.Window"},
        {"pane", "UI.UIComponent"},
        {"pane:GetChild('title_Value')", "UI.TextField"},
        {"pane:GetChild('Btn_Sure')", "UI.Button"},
        {"pane:GetChild('pb')", "UI.ProgressBar"},
        {"pane:GetChild('logo')", "UI.Loader"},
        {"pane:GetChild('icon')", "UI.UIObject"},
        {"window.contentPane", "UI.UIComponent"},
        {"pane.parent", "UI.Window"},
        {"UI.UIRoot.Instance", "UI.UIRoot"},
    };
    // The pattern takes leading letters, digits and dots and stops at the colon, so "UI.Window:
    // ..." yields "UI.Window".
    for (const auto& c : classes)
        EXPECT_EQ(String("tostring(" + std::string(c.expression) + "):match('^[%w.]+')"), c.className)
            << c.expression;
    // The same object reached by another route must compare equal in Lua, not merely look alike.
    EXPECT_TRUE(True("UI.UIRoot.Instance:GetTopWindow() == window and window.contentPane == pane"));
    EXPECT_TRUE(True("window:GetChild(pane.name) == pane and window.isShowing and pane.onStage"));
    EXPECT_TRUE(
        True("window.width == UI.UIRoot.Instance.width and window.height == UI.UIRoot.Instance.height"));
    EXPECT_TRUE(True("pane:GetChild('missing') == nil and pane:GetController('missing') == nil"));

    // Hiding takes the window and its pane off the stage without disposing them, so their
    // properties still give values rather than nil.
    ASSERT_TRUE(Run("UI.UIRoot.Instance:HideWindow(window)"));
    EXPECT_EQ(ShownWindow("MainWnd"), nullptr);
    EXPECT_TRUE(True("not window.isShowing and not pane.onStage"));
}

TEST_F(UiBindingsTest, ObjectsOfTheHostsOwnLoaderTypeReadAsLoaders) {
    // Set before CreateObject, so the package's "logo" is a MarkedLoader; it must then read as its
    // nearest known class, UI.Loader.
    ui::ObjectFactory::SetLoaderCreator([] { return std::make_shared<MarkedLoader>(); });
    ASSERT_TRUE(Run(R"(pane = UI.UIPackage.CreateObject("Update", "Main"))"));
    EXPECT_EQ(String("tostring(pane:GetChild('logo')):match('^[%w.]+')"), "UI.Loader");
    EXPECT_EQ(String("pane:GetChild('logo').url"), "ui://Res/logo");
}

TEST_F(UiBindingsTest, TheClickHandlerIsALuaFunctionThatReplacesTheLastOne) {
    ShowMainWindow();
    ASSERT_TRUE(Run(R"(
        clicks = {}
        button = pane:GetChild("Btn_Sure")
        button:SetClickHandler(function() clicks[#clicks + 1] = "first" end)
        button:SetClickHandler(function() clicks[#clicks + 1] = "second" end)
    )"));
    auto* button = ShownWindow("MainWnd")->contentPane()->GetChild<ui::Button>("Btn_Sure");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->Click());
    // One press came from C++ and this one from Lua. Both run only the later handler, hence
    // "second" twice.
    EXPECT_TRUE(True("button:Click()"));
    EXPECT_EQ(String("table.concat(clicks, ',')"), "second,second");

    // Passing nil removes the handler, while any other value that is not a function is an error.
    // The argument number in the message does not count the object before the colon.
    ASSERT_TRUE(Run("button:SetClickHandler(nil)"));
    EXPECT_FALSE(button->hasClickHandler());
    EXPECT_NE(ErrorOf(state, "button:SetClickHandler(5)")
                  .find("bad argument #1 to 'UI.Button.SetClickHandler' (function expected, got number)"),
              std::string::npos);
}

TEST_F(UiBindingsTest, ControllersSelectPagesAndTransitionsCallBackWhenTheyEnd) {
    ShowMainWindow();
    ASSERT_TRUE(Run(R"(
        tip = pane:GetController("Ctrl_Tip")
        tip.selectedPage = "tip"
        ended = 0
        ani = pane:GetTransition("ani")
        ani:Play(function() ended = ended + 1 end)
    )"));
    const ui::UIComponent* pane = ShownWindow("MainWnd")->contentPane();
    EXPECT_EQ(pane->GetController("Ctrl_Tip")->selectedIndex(), 1);
    EXPECT_TRUE(True("tip.selectedIndex == 1 and tip.previousIndex == 0 and tip.pageCount == 2"));
    EXPECT_TRUE(True("tip.name == 'Ctrl_Tip' and ani.name == 'ani' and ani.duration == 1"));
    EXPECT_TRUE(pane->GetChild("Btn_Sure")->isVisibleOnScreen());  // shown on the tip page
    // Btn_Sure belongs to page 1, so going back to page 0 hides it again.
    ASSERT_TRUE(Run("tip.selectedIndex = 0"));
    EXPECT_FALSE(pane->GetChild("Btn_Sure")->isVisibleOnScreen());

    // Three steps of 0.25 make 0.75 of the 1.0 second, so the transition still plays; the fourth
    // reaches the end and makes the callback.
    Step(0.25, 3);
    EXPECT_TRUE(True("ended == 0 and ani.playing"));
    Step(0.25);
    EXPECT_TRUE(True("ended == 1 and not ani.playing"));

    // Two runs of 1.0 second after a delay of 0.5 end at 2.5 seconds. Four steps of 0.5 reach 2.0,
    // and the fifth brings the callback, which comes once for both runs.
    ASSERT_TRUE(Run("ani:Play(2, 0.5, function() ended = ended + 1 end)"));
    Step(0.5, 4);
    EXPECT_TRUE(True("ended == 1"));
    Step(0.5);
    EXPECT_TRUE(True("ended == 2"));
    // Both calls are in one chunk, so no time passes between them: Stop(true) itself makes the
    // callback.
    ASSERT_TRUE(Run("ani:Play(function() ended = ended + 1 end) ani:Stop(true)"));
    EXPECT_TRUE(True("ended == 3"));
}

TEST_F(UiBindingsTest, LoadersProgressBarsAndPackageLookups) {
    ASSERT_TRUE(Run(R"(
        pane = UI.UIPackage.CreateObject("Update", "Main")
        loader = pane:GetChild("logo")
        loader.url = "ui://Res/bg"
        bar = pane:GetChild("pb")
        bar.max = 200
        bar.value = 50
    )"));
    EXPECT_TRUE(True("loader.url == 'ui://Res/bg' and not loader.loadFailed and loader.component == nil"));
    // 50 on a range of 0..200 is 0.25. The script's value has replaced the 40 given in the
    // package.
    EXPECT_TRUE(True("bar.percent == 0.25 and bar.min == 0"));

    EXPECT_TRUE(True("UI.UIPackage.GetByName('Update').id == 'upd01'"));
    EXPECT_TRUE(True("UI.UIPackage.GetById('res01').name == 'Res'"));
    // Names and ids are looked up separately, so the id "upd01" finds nothing as a name.
    EXPECT_TRUE(True("UI.UIPackage.GetByName('upd01') == nil and UI.UIPackage.GetById('Nope') == nil"));
    EXPECT_EQ(String("UI.UIPackage.URL('Update', 'Btn')"), "ui://Update/Btn");
    EXPECT_TRUE(True("UI.UIPackage.CreateObjectFromURL('ui://Update/Btn').title == 'Button'"));
    // A missing package gives the script nil and a log line, not a Lua error.
    EXPECT_TRUE(True("UI.UIPackage.CreateObject('Nope', 'Main') == nil"));
    EXPECT_TRUE(log.Has("ui: no package Nope for Main"));
}

TEST_F(UiBindingsTest, DisposedObjectsAndTheirPartsReadNilAndRefuseCalls) {
    ShowMainWindow();
    // The parts are fetched before Dispose, so that each variable holds an object that later goes
    // away under it.
    ASSERT_TRUE(Run(R"(
        text = pane:GetChild("title_Value")
        tip = pane:GetController("Ctrl_Tip")
        ani = pane:GetTransition("ani")
        package = UI.UIPackage.GetByName("Update")
        window:Dispose()
    )"));
    EXPECT_EQ(ShownWindow("MainWnd"), nullptr);
    // Reading a property of something disposed gives nil, for the window, its children, its
    // controllers and its transitions alike.
    for (const char* gone :
         {"window.name", "pane.width", "text.text", "tip.selectedIndex", "ani.playing", "window.contentPane"})
        EXPECT_TRUE(True(std::string(gone) + " == nil")) << gone;
    EXPECT_TRUE(True("IsNull(window) and IsNull(text)"));
    EXPECT_EQ(String("tostring(window)"), "UI.Window: destroyed");

    // Calls and assignments raise errors instead. An inherited method is reported under the class
    // that defines it: text is a TextField, but SetSize is named as UI.UIObject's. Controllers and
    // transitions report their component's disposal.
    const struct {
        const char* code;
        const char* error;
    } refused[] = {
        {"window:Show()", "'UI.Window.Show' called on a destroyed UI.Window"},
        {"text:SetSize(1, 1)", "'UI.UIObject.SetSize' called on a destroyed UI.UIObject"},
        {"tip.selectedIndex = 1", "'UI.Controller.selectedIndex' failed: its component was disposed"},
        {"ani:Play()", "'UI.Transition.Play' failed: its component was disposed"},
    };
    for (const auto& r : refused)
        EXPECT_NE(ErrorOf(state, r.code).find(r.error), std::string::npos) << ErrorOf(state, r.code);

    // A package is not part of the window, so its reference outlives the window and reads nil only
    // after RemovePackage.
    EXPECT_TRUE(True("package.name == 'Update'"));
    ui::Package::RemovePackage("Update");
    EXPECT_TRUE(True("package.name == nil and package.id == nil"));
}

TEST_F(UiBindingsTest, TheTreeStaysATree) {
    ShowMainWindow();
    // The window already holds the pane, so the first call would close a loop of parents. Each
    // case must be refused with an error.
    const struct {
        const char* code;
        const char* error;
    } refused[] = {
        {"pane:AddChild(window)", "an object cannot be put inside itself"},
        {"pane:AddChild(pane)", "an object cannot be put inside itself"},
        {"window.contentPane = window", "an object cannot be put inside itself"},
        {"pane:AddChild(UI.UIRoot.Instance)", "the root cannot be a child"},
    };
    for (const auto& r : refused)
        EXPECT_NE(ErrorOf(state, r.code).find(r.error), std::string::npos) << r.code;

    // A valid AddChild after the refusals shows that the tree still works; the pane is on stage,
    // so the new child is too.
    ASSERT_TRUE(Run(R"(
        other = UI.UIPackage.CreateObject("Update", "Btn")
        pane:AddChild(other)
    )"));
    EXPECT_TRUE(True("other.parent == pane and other.onStage"));
    ASSERT_TRUE(Run("pane:RemoveChild(other)"));
    EXPECT_TRUE(True("other.parent == nil and other.title == 'Button'"));  // the script's object lives on
}

TEST_F(UiBindingsTest, CreatedObjectsLiveUntilDisposedOrUntilTheStateCloses) {
    ASSERT_TRUE(Run(R"(
        kept = UI.Window.New()
        kept.name = "kept"
        kept:Show()
        gone = UI.Window.New()
        gone.name = "gone"
        gone:Show()
    )"));
    // Weak pointers watch the objects without keeping them alive, so expired() tells whether
    // anything else still owns them.
    std::weak_ptr<ui::UIObject> kept = ShownWindow("kept")->weak_from_this();
    std::weak_ptr<ui::UIObject> gone = ShownWindow("gone")->weak_from_this();
    // After this chunk neither the root nor a script variable holds "kept", yet it must survive
    // collection because it was never disposed. "gone" is disposed, and the creation on the last
    // line is what lets it be released.
    ASSERT_TRUE(Run(R"(
        kept:Hide()
        kept = nil
        gone:Dispose()
        collectgarbage()
        UI.Window.New()  -- the next creation lets disposed objects go
    )"));
    EXPECT_FALSE(kept.expired());
    EXPECT_TRUE(gone.expired());

    // An object on the root outlives the state; the hidden one goes with it.
    ASSERT_TRUE(Run(R"(UI.UIPackage.CreateObject("Update", "Main").name = "pane" UI.Window.New():Show())"));
    // No variable holds the new window, so it is reached as the top window and named for
    // ShownWindow to find.
    ASSERT_TRUE(Run("UI.UIRoot.Instance:GetTopWindow().name = 'shown'"));
    std::weak_ptr<ui::UIObject> shown = ShownWindow("shown")->weak_from_this();
    // Closing the state drops its hold on the objects it created. "kept" has no other owner and
    // expires, while "shown" is still held by the root.
    state.Dispose();
    EXPECT_TRUE(kept.expired());
    EXPECT_FALSE(shown.expired());
}

}  // namespace
}  // namespace ui_test
