/*
 * Tests windows on the shared UIRoot: their placement, showing and hiding, stacking order and the
 * layer behind modal ones. A window takes its size from its content pane, becomes a child of the
 * root on Show and leaves it on Hide or Dispose. The order of the root's children is the drawing
 * order, so the tests read stacking from child positions.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "ui/graph.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using ui::UIRoot;
using ui::Window;

class WindowTest : public UITest {
  protected:
    // The screen is two thirds of the design size on both axes, which gives a root of exactly
    // 1080x1920 for the numbers below.
    WindowTest() {
        engine::Screen::SetResolution(720, 1280);
        ui::ContentScaler::SetContentScaleFactor(1080, 1920);
    }

    // The window comes back with its pane set but not yet shown.
    static std::shared_ptr<Window> MakeWindow(float w, float h) {
        auto pane = std::make_shared<ui::UIComponent>();
        pane->SetSize(w, h);
        auto window = std::make_shared<Window>();
        window->SetContentPane(pane);
        return window;
    }
};

TEST_F(WindowTest, CentresAndGoesFullScreenOnTheRoot) {
    auto window = MakeWindow(200, 80);
    EXPECT_EQ(window->width(), 200);
    window->SetPivot(0.5f, 0.5f);
    window->Center();
    // Position is the top left corner even with a centred pivot: (1080 - 200) / 2 = 440 and (1920
    // - 80) / 2 = 920.
    EXPECT_EQ(window->x(), 440);
    EXPECT_EQ(window->y(), 920);

    window->SetScale(0.5f, 0.5f);  // scaled around the pivot: still centred
    // Half of 200x80 is 100x40 around the unmoved centre 540,960, so the corner is 540 - 50 = 490
    // and 960 - 20 = 940.
    EXPECT_EQ(window->RectInRoot(), (engine::Rect{490, 940, 100, 40}));
    window->SetScale(1, 1);

    window->MakeFullScreen();
    EXPECT_EQ(window->RectInRoot(), (engine::Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(window->contentPane()->width(), 1080);
    EXPECT_EQ(window->contentPane()->height(), 1920);
}

TEST_F(WindowTest, ShowsHidesAndDisposes) {
    auto window = MakeWindow(100, 100);
    // The shared pointer keeps the window's memory through Dispose, so the handle must turn null
    // because of the disposal and not because the object was freed.
    engine::Handle<ui::UIObject> handle(window.get());
    EXPECT_FALSE(window->isShowing());
    window->Show();
    EXPECT_TRUE(window->isShowing());
    EXPECT_TRUE(window->contentPane()->isVisibleOnScreen());
    EXPECT_EQ(UIRoot::Instance().GetTopWindow(), window.get());

    window->Hide();
    EXPECT_FALSE(window->isShowing());
    EXPECT_FALSE(window->contentPane()->isVisibleOnScreen());
    window->Show();  // a hidden window shows again
    EXPECT_TRUE(window->isShowing());

    auto* pane = window->contentPane();
    engine::Handle<ui::UIObject> paneHandle(pane);
    window->Dispose();
    EXPECT_FALSE(window->isShowing());
    EXPECT_TRUE(UIRoot::Instance().children().empty());
    EXPECT_FALSE(handle);
    EXPECT_FALSE(paneHandle);
    window->Show();  // a disposed window stays away
    EXPECT_FALSE(window->isShowing());
}

TEST_F(WindowTest, SortingOrderKeepsTheLoadingScreenOnTop) {
    auto loading = MakeWindow(10, 10);
    loading->SetSortingOrder(9999);
    auto first = MakeWindow(10, 10);
    auto second = MakeWindow(10, 10);
    // Shown first, it would lie at the bottom if the order of showing alone decided.
    loading->Show();
    first->Show();
    second->Show();
    // A reference to the live list, so the checks after BringToFront see the new order.
    const auto& children = UIRoot::Instance().children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].get(), first.get());
    EXPECT_EQ(children[1].get(), second.get());
    EXPECT_EQ(children[2].get(), loading.get());

    first->BringToFront();  // in front of its own order, still below the loading screen
    EXPECT_EQ(children[1].get(), first.get());
    EXPECT_EQ(children[2].get(), loading.get());
}

TEST_F(WindowTest, ModalLayerSitsBelowTheTopModalWindow) {
    UIRoot& root = UIRoot::Instance();
    root.SetModalLayerColor({0, 0, 0, 0.5f});
    auto plain = MakeWindow(10, 10);
    auto modal = MakeWindow(10, 10);
    modal->SetModal(true);
    plain->Show();
    // The layer exists just while a modal window is showing, so a plain one does not bring it up.
    EXPECT_FALSE(root.modalLayer());
    modal->Show();
    ASSERT_TRUE(root.modalLayer());
    EXPECT_EQ(root.modalLayer()->color(), (engine::Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(root.modalLayer()->RectInRoot(), (engine::Rect{0, 0, 1080, 1920}));
    // Directly below the modal window, so that it covers what lies beneath but not the window
    // itself.
    EXPECT_EQ(root.GetChildIndex(root.modalLayer()) + 1, root.GetChildIndex(modal.get()));

    plain->BringToFront();  // a plain window above does not move the layer
    EXPECT_EQ(root.GetChildIndex(root.modalLayer()) + 1, root.GetChildIndex(modal.get()));
    // The plain window is still showing, yet the layer goes with the last modal one.
    modal->Hide();
    EXPECT_FALSE(root.modalLayer());
    EXPECT_FALSE(root.hasModalWindow());
}

}  // namespace
}  // namespace ui_test
