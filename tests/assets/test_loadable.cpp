/*
 * Exercises reference counting and the frame-driven life of a loadable through two small
 * subclasses, one that finishes at once and one that uses up the frame's time. Load adds a
 * reference and queues the object, an engine step updates it until it calls Finish, and completion
 * is then delivered. Releasing the last reference makes the object idle, and idle objects are
 * unloaded in a later step that has time left.
 */
#include "assets/loadable.h"

#include <gtest/gtest.h>

#include "assets/asset.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "support/log_capture.h"

namespace {

using Strata::Loadable;
using Strata::LoadableStatus;
using testing_support::LogCapture;

// Finishes on its first update with `result`; counts completions.
class Probe : public Loadable {
  public:
    // An empty result finishes as a success, any other text as a failure with that error. The path
    // "probe" appears in the expected log lines after the type name.
    explicit Probe(std::string result = {}) : m_result(std::move(result)) { pathOrURL = "probe"; }
    std::string_view typeName() const override { return "Probe"; }
    int completions = 0;
    int unused = 0;

  protected:
    void OnUpdate() override { Finish(m_result); }
    void OnComplete() override { ++completions; }
    void OnUnused() override { ++unused; }

  private:
    std::string m_result;
};

TEST(Loadable, ReleaseCountsDownOnceAndWarnsPastZero) {
    LogCapture log;
    auto probe = std::make_shared<Probe>();
    probe->Load();
    probe->Load();
    EXPECT_EQ(probe->referenceCount(), 2);
    probe->Release();
    probe->Release();
    // The count went 2, 1, 0, and OnUnused ran on reaching zero. The extra Release below leaves
    // the count at 0 and adds a warning instead of running it again.
    EXPECT_EQ(probe->unused, 1);
    probe->Release();
    EXPECT_EQ(probe->referenceCount(), 0);
    EXPECT_EQ(log.Count("Release Probe probe."), 3);
    EXPECT_EQ(log.lines().back().type, engine::LogType::Warning);

    auto kept = std::make_shared<Probe>();
    kept->keepAliveOnLoad = true;
    kept->Load();
    kept->Release();
    // One Load and one Release would give 0; the remaining 1 is the reference that keepAliveOnLoad
    // holds.
    EXPECT_EQ(kept->referenceCount(), 1);
    // Probe does not override LoadImmediate, so the call answers with an error text.
    EXPECT_NE(kept->LoadImmediate(), "");
}

TEST(Loadable, EveryLoadPassesCompleteAndAFailureGivesItsReferenceBack) {
    assets_test::AssetsApp app;
    LogCapture log;
    auto ok = std::make_shared<Probe>();
    ok->Load();
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(ok->status, LoadableStatus::SuccessToLoad);
    ok->Load();  // already loaded: queued again only to deliver the completion
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(ok->completions, 2);
    EXPECT_EQ(ok->referenceCount(), 2);

    auto failed = std::make_shared<Probe>("broken");
    failed->Load();
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(failed->status, LoadableStatus::FailedToLoad);
    // The failure has already returned the reference taken by Load, so the caller must not Release
    // this object again.
    EXPECT_EQ(failed->referenceCount(), 0);
    EXPECT_TRUE(log.Has("Unable to load Probe probe with error: broken"));
    EXPECT_TRUE(Loadable::Loading().empty());
}

// Uses up the frame's time slice (spinning on the real clock), then finishes.
class Hog : public Loadable {
  public:
    std::string_view typeName() const override { return "Hog"; }

  protected:
    void OnUpdate() override {
        const double start = Strata::Updater::Now();
        // The loop ends when the slice is used up; the limit of 1.0 on the updater's clock keeps
        // it from spinning forever if busy() stays false.
        while (!Strata::Updater::busy() && Strata::Updater::Now() - start < 1.0) {
        }
        Finish();
    }
};

TEST(Loadable, NoIdleObjectIsUnloadedInAFrameWhoseSliceTheLoadingStepUsedUp) {
    assets_test::AssetsApp app;
    assets_test::ActivateBundles({{"words", {assets_test::Text("Assets/A.txt", "a")}}});
    auto asset = Strata::Asset::Load("Assets/A.txt", engine::AssetType::Text);
    app.engine.Step(1.0 / 30);
    // The asset is now idle and would be unloaded in the next step, were it not for the hog using
    // up that frame. The step after it has time again and unloads the asset.
    asset->Release();
    auto hog = std::make_shared<Hog>();
    hog->Load();
    app.engine.Step(1.0 / 30);
    EXPECT_TRUE(hog->isDone());
    EXPECT_EQ(asset->status, LoadableStatus::SuccessToLoad);
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(asset->status, LoadableStatus::Unloaded);
    hog->Release();
}

}  // namespace
