/*
 * Exercises asset loading, instantiation and the preloader queue on small bundles written for each
 * test. The fixture activates the bundles in its set-up, and the tests then move the engine by
 * hand, because asynchronous loads end, completions arrive and clean-up runs in frame steps.
 * Reference counts are the main evidence: a load takes one and Release gives it back.
 */
#include "assets/asset.h"

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "assets/instantiate_object.h"
#include "assets/logger.h"
#include "assets/operation.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "engine/node.h"
#include "support/log_capture.h"

namespace {

using assets_test::ActivateBundles;
using assets_test::Template;
using assets_test::Text;
using Strata::Asset;
using Strata::InstantiateObject;
using Strata::LoadableStatus;
using Strata::OperationStatus;
using testing_support::LogCapture;

class AssetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Strata::Logger::Loggable = true;
        ActivateBundles({{"words", {Text("Assets/A.txt", "a"), Text("Assets/B.txt", "b")}},
                         {"prefabs", {Template("Assets/Prefabs/Hero.prefab", "Hero")}},
                         // Lists an object its bundle does not hold.
                         {"holes", {Text("Assets/C.txt", "c")}}});
        // The third bundle has id 2, as ids count from 0 in list order. Adding the path to the
        // manifest alone lets the lookup succeed, so the load fails later, when the bundle turns
        // out not to hold the object.
        auto manifest = Strata::Versions::Manifests.back();
        manifest->AddAsset("Assets/Missing.txt");
        manifest->GetAsset("Assets/Missing.txt")->bundle = 2;
    }
    bool StepUntil(const std::function<bool()>& done) { return assets_test::StepUntil(app.engine, done); }

    assets_test::AssetsApp app;
    LogCapture log;
};

TEST_F(AssetTest, ACompletionIsDeliveredInAFrameStepAlsoWhenTheAssetIsLoadedAlready) {
    int calls = 0;
    auto asset = Asset::LoadAsync("Assets/A.txt", engine::AssetType::Text, [&](Asset& a) {
        EXPECT_EQ(a.status, LoadableStatus::SuccessToLoad);
        ++calls;
    });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    // A second load of the same path shares the cached asset and adds a reference, 1 + 1 = 2. Its
    // completion waits for the next step, so the callback does not run before LoadAsync has
    // returned.
    auto again = Asset::LoadAsync("Assets/A.txt", engine::AssetType::Text, [&](Asset&) { ++calls; });
    EXPECT_EQ(again, asset);
    EXPECT_EQ(calls, 1);  // not during the call
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(asset->referenceCount(), 2);
    asset->Release();
    asset->Release();
}

TEST_F(AssetTest, SynchronousAndAsynchronousResults) {
    auto sync = Asset::Load("Assets/B.txt", engine::AssetType::Text);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->status, LoadableStatus::SuccessToLoad);  // before any frame
    EXPECT_EQ(sync->Get<engine::TextAsset>()->text(), "b");
    EXPECT_EQ(sync->Get<engine::Texture>(), nullptr);

    auto missingSync = Asset::Load("Assets/Missing.txt", engine::AssetType::Text);
    EXPECT_EQ(missingSync->error, "target == null");
    auto missingAsync = Asset::LoadAsync("Assets/Missing.txt", engine::AssetType::Text);
    EXPECT_EQ(missingAsync, missingSync);  // cached: the failed load passes Complete again
    // The test does not call Release here: the failed asset loses its references and unloads by
    // itself. The next load of the path then makes a new object, and the asynchronous route
    // reports a different error text.
    StepUntil([&] { return missingAsync->status == LoadableStatus::Unloaded; });
    EXPECT_EQ(missingAsync->referenceCount(), 0);

    auto other = Asset::LoadAsync("Assets/Missing.txt", engine::AssetType::Text);
    ASSERT_TRUE(StepUntil([&] { return other->isDone(); }));
    EXPECT_NE(other, missingSync);
    EXPECT_EQ(other->error, "asset == null");

    // A path the manifest does not list gives null at once and a log entry, while a listed one
    // whose object is absent gives an asset that carries an error.
    EXPECT_EQ(Asset::LoadAsync("Assets/Nowhere.txt", engine::AssetType::Text), nullptr);
    EXPECT_TRUE(log.Has("FileNotFoundException Assets/Nowhere.txt"));
    sync->Release();
}

TEST_F(AssetTest, KeepAliveOnLoadIgnoresReleases) {
    auto asset = Asset::Load("Assets/A.txt", engine::AssetType::Text);
    Asset::KeepAliveOnLoad(asset);
    // One load took one reference, so an ordinary asset would already be at 0 after the first
    // release. The steps leave time for an unload that must not come.
    asset->Release();
    asset->Release();
    for (int i = 0; i < 3; ++i) app.engine.Step(1.0 / 30);
    EXPECT_EQ(asset->referenceCount(), 1);
    EXPECT_EQ(asset->status, LoadableStatus::SuccessToLoad);
    EXPECT_TRUE(asset->asset->isLoaded());
}

TEST_F(AssetTest, AnInstanceDestroyedElsewhereGivesItsTemplateBackLater) {
    auto instantiation = InstantiateObject::InstantiateAsync("Assets/Prefabs/Hero.prefab");
    ASSERT_TRUE(StepUntil([&] { return instantiation->isDone(); }));
    ASSERT_EQ(instantiation->status, OperationStatus::Success) << instantiation->error;
    ASSERT_TRUE(instantiation->result);
    EXPECT_EQ(instantiation->result->name(), "Hero");
    // Kept separately, since the clean-up clears the instantiation's own asset pointer and the
    // count could not be read through it afterwards.
    const auto hero = instantiation->asset;
    EXPECT_EQ(hero->referenceCount(), 1);

    app.engine.Destroy(instantiation->result.Get());  // at the end of this frame
    app.engine.Step(1.0 / 30);
    app.engine.Step(1.0 / 30);
    EXPECT_EQ(hero->referenceCount(), 0);
    EXPECT_TRUE(InstantiateObject::AllObjects().empty());
    EXPECT_EQ(instantiation->asset, nullptr);
}

TEST_F(AssetTest, DestroyGivesBackAtOnceOrCancels) {
    auto done = InstantiateObject::InstantiateAsync("Hero");  // no short names: not found
    auto hero = InstantiateObject::InstantiateAsync("Assets/Prefabs/Hero.prefab");
    auto cancelled = InstantiateObject::InstantiateAsync("Assets/Prefabs/Hero.prefab");
    cancelled->Destroy();
    EXPECT_EQ(cancelled->error, "User Cancelled");
    ASSERT_TRUE(StepUntil([&] { return hero->isDone(); }));
    EXPECT_EQ(done->error, "asset == null");
    EXPECT_TRUE(log.Has("Unable to complete InstantiateObject with error: User Cancelled"));
    const auto asset = hero->asset;
    EXPECT_EQ(asset->referenceCount(), 1);  // the cancelled one gave its reference back in clean-up

    // The handle turns false when its node is gone, which shows without a step that Destroy
    // removed the instance at once.
    engine::Handle<engine::Node> instance = hero->result;
    hero->Destroy();
    EXPECT_FALSE(instance);
    EXPECT_EQ(asset->referenceCount(), 0);
    hero->Destroy();  // twice changes nothing
    EXPECT_EQ(asset->referenceCount(), 0);
    app.engine.Step(1.0 / 30);
    EXPECT_TRUE(InstantiateObject::AllObjects().empty());
}

TEST_F(AssetTest, ThePreloaderQueueGivesTheOldestBack) {
    Strata::Assets assets;
    auto a = assets.Preload("Assets/A.txt", engine::AssetType::Text);
    EXPECT_EQ(assets.Preload("Assets/A.txt", engine::AssetType::Text), a);
    EXPECT_EQ(a->referenceCount(), 1);
    EXPECT_FLOAT_EQ(assets.GetProgress(), 0);
    ASSERT_TRUE(StepUntil([&] { return a->isDone(); }));
    EXPECT_FLOAT_EQ(assets.GetProgress(), 1);
    EXPECT_EQ(assets.GetAsset<engine::TextAsset>("Assets/A.txt")->text(), "a");

    auto b = assets.Enqueue("Assets/B.txt", engine::AssetType::Text);
    // With b queued first, nine entries of a fill the queue of 10. The preload's single reference
    // plus these nine make 10 for a; the next Enqueue pushes out b, the oldest, whose count falls
    // from 1 to 0.
    for (int i = 1; i < 10; ++i) assets.Enqueue("Assets/A.txt", engine::AssetType::Text);
    EXPECT_EQ(b->referenceCount(), 1);
    EXPECT_EQ(a->referenceCount(), 10);
    assets.Enqueue("Assets/A.txt", engine::AssetType::Text);  // the queue of 10 is full
    EXPECT_EQ(b->referenceCount(), 0);
    EXPECT_EQ(assets.queue.size(), 10u);
    assets.SetQueueSize(4, true);
    EXPECT_EQ(assets.queueSize, 10);
    assets.SetQueueSize(4, false);
    EXPECT_EQ(assets.queueSize, 4);

    // Clear gives back the references of the preload and the queue together, so a falls to 0 with
    // no Release from the test.
    assets.Clear();
    EXPECT_EQ(a->referenceCount(), 0);
    EXPECT_TRUE(assets.queue.empty() && assets.preload.empty() && assets.cache.empty());
}

}  // namespace
