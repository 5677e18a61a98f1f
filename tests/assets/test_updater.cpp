/*
 * Steps the engine frame by frame to check how queued loadables and update callbacks get their
 * turns. The loadables are started in a known order, so a single step shows which of them ran
 * before the frame's time was used up. Callbacks are registered and removed by id, and asking
 * twice for the updater of one engine must give the same object.
 */
#include "assets/updater.h"

#include <gtest/gtest.h>

#include "assets_fixture.h"
#include "engine/node.h"

namespace {

using Strata::Loadable;
using Strata::Updater;

// Uses up the frame's time slice (spinning on the real clock), then finishes.
class Hog : public Loadable {
  public:
    std::string_view typeName() const override { return "Hog"; }

  protected:
    void OnUpdate() override {
        const double start = Updater::Now();
        // The one second limit ends the spin if busy() never turns true, so the test fails on its
        // expectations and does not hang.
        while (!Updater::busy() && Updater::Now() - start < 1.0) {
        }
        Finish();
    }
};

class Counter : public Loadable {
  public:
    std::string_view typeName() const override { return "Counter"; }
    int updates = 0;

  protected:
    void OnUpdate() override {
        if (++updates == 1) Finish();
    }
};

TEST(Updater, LoadablesShareTheFrameTimeSlice) {
    assets_test::AssetsApp app;
    int callbacks = 0;
    const int id = Updater::AddUpdateCallback([&] { ++callbacks; });
    auto hog = std::make_shared<Hog>();
    auto counter = std::make_shared<Counter>();
    // Loading order is turn order here: the hog must come first to starve the counter.
    hog->Load();
    counter->Load();

    app.engine.Step(1.0 / 30);
    EXPECT_TRUE(hog->isDone());
    EXPECT_EQ(counter->updates, 0);  // the slice was used up before its turn
    EXPECT_EQ(callbacks, 1);         // the update chain is not sliced

    app.engine.Step(1.0 / 30);
    EXPECT_TRUE(counter->isDone());
    Updater::RemoveUpdateCallback(id);
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(callbacks, 2);
    hog->Release();
    counter->Release();
}

TEST(Updater, CallbacksRemovedDuringTheChainDoNotRun) {
    assets_test::AssetsApp app;
    int second = 0;
    int secondId = 0;
    // Captures secondId by reference, as the id is assigned after this callback is registered and
    // read when the step runs it.
    const int firstId = Updater::AddUpdateCallback([&] { Updater::RemoveUpdateCallback(secondId); });
    secondId = Updater::AddUpdateCallback([&] { ++second; });
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(second, 0);
    Updater::RemoveUpdateCallback(firstId);
}

TEST(Updater, IsCreatedOnceOnASurvivingNode) {
    engine::Engine engine;
    Updater* first = Updater::EnsureCreated(engine);
    EXPECT_EQ(Updater::EnsureCreated(engine), first);
    EXPECT_EQ(first->node().name(), "Updater");
    EXPECT_EQ(first->node().sceneHandle(), -1);
}

}  // namespace
