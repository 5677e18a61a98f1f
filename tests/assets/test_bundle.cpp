/*
 * Tests how assets share the bundles they are loaded from, and when those bundles load, fail and
 * unload. ActivateBundles sets up a manifest with its bundles, a load takes references on the
 * bundles it needs, and engine steps carry out the loading and unloading. Bundles are shared
 * through the static Bundle::Cache(), keyed by name, and their referenceCount() is separate from
 * the shared_ptr count: an unloaded bundle can still be inspected through a pointer the test kept.
 * A release takes effect only in a later step, so tests step the engine before they look at the
 * result.
 */
#include "assets/bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "assets/asset.h"
#include "assets/bundled_asset.h"
#include "assets/dependencies.h"
#include "assets/download_bundle.h"
#include "assets/local_bundle.h"
#include "assets/web_bundle.h"
#include "assets_fixture.h"
#include "bundle_fixture.h"
#include "support/log_capture.h"

namespace {

using assets_test::ActivateBundles;
using assets_test::Text;
using Strata::Asset;
using Strata::Bundle;
using Strata::LoadableStatus;
using Strata::Versions;
using testing_support::LogCapture;

class BundleTest : public ::testing::Test {
  protected:
    // Three frames by default, which gives the releases of an asset and then of its bundles time
    // to be carried out.
    void Frames(int n = 3) {
        for (int i = 0; i < n; ++i) app.engine.Step(1.0 / 30);
    }
    // Steps until the asset is done, which includes a failed load, so the caller has to check the
    // status. EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns
    // a value. The caller also owes the Release().
    std::shared_ptr<Asset> Load(const std::string& path) {
        auto asset = Asset::LoadAsync(path, engine::AssetType::Text);
        EXPECT_TRUE(assets_test::StepUntil(app.engine, [&] { return asset->isDone(); }));
        return asset;
    }

    // Declared before log, so it is built first and destroyed last.
    assets_test::AssetsApp app;
    LogCapture log;
};

TEST_F(BundleTest, ABundleStaysWhileAnyAssetHoldsItAndUnloadsWithItsObjects) {
    ActivateBundles({{"words", {Text("Assets/A.txt", "a"), Text("Assets/B.txt", "b")}}});
    auto a = Load("Assets/A.txt");
    auto b = Load("Assets/B.txt");
    ASSERT_EQ(a->status, LoadableStatus::SuccessToLoad) << a->error;
    // Copies the shared pointer, so the object stays readable after it has left the cache. at()
    // throws if the bundle is not cached.
    const auto bundle = Bundle::Cache().at("words");
    EXPECT_EQ(bundle->typeName(), "LocalBundle");
    // One reference for each of the two assets, although there is only one bundle.
    EXPECT_EQ(bundle->referenceCount(), 2);
    // Kept apart from the asset, so that the loaded object can still be checked after the asset is
    // unloaded.
    const auto objectA = a->asset;

    a->Release();
    Frames();
    EXPECT_EQ(bundle->status, LoadableStatus::SuccessToLoad);
    EXPECT_EQ(bundle->referenceCount(), 1);
    EXPECT_EQ(a->status, LoadableStatus::Unloaded);
    EXPECT_TRUE(objectA->isLoaded());  // the bundle still holds it

    const auto objectB = b->asset;
    b->Release();
    Frames();
    EXPECT_EQ(bundle->status, LoadableStatus::Unloaded);
    EXPECT_TRUE(Bundle::Cache().empty());
    EXPECT_FALSE(objectA->isLoaded());
    EXPECT_FALSE(objectB->isLoaded());
    // One line for each reference given back, not one for the bundle: a's release and b's release
    // make 2.
    EXPECT_EQ(log.Count("Release LocalBundle"), 2);
    // Once unloaded, the system keeps no share of them.
    const std::weak_ptr<Asset> weakA = a;
    const std::weak_ptr<Bundle> weakBundle = bundle;
    a.reset();
    b.reset();
    EXPECT_TRUE(weakA.expired());
    // The one share left is the local variable bundle; a higher count would mean that something
    // still holds on to the unloaded bundle.
    EXPECT_EQ(weakBundle.use_count(), 1);
}

TEST_F(BundleTest, ReleasedAndTakenAgainInOneFrameIsReusedNotReloaded) {
    ActivateBundles({{"words", {Text("Assets/A.txt", "a")}}});
    auto first = Load("Assets/A.txt");
    const auto bundle = Bundle::Cache().at("words");
    first->Release();
    // No frame runs between Release() and this call, so the unload has not happened yet and the
    // same asset is handed out again.
    auto second = Asset::LoadAsync("Assets/A.txt", engine::AssetType::Text);
    EXPECT_EQ(second, first);
    Frames();
    EXPECT_EQ(second->status, LoadableStatus::SuccessToLoad);
    EXPECT_EQ(Bundle::Cache().at("words"), bundle);
    EXPECT_EQ(bundle->status, LoadableStatus::SuccessToLoad);
    EXPECT_EQ(log.Count("Unload "), 0);
    second->Release();
}

TEST_F(BundleTest, AFailedBundleGivesItsReferenceBackOnceAndIsLoadedAfreshLater) {
    // The numbers after the assets are indices into this list: main is 0 and depends on 1, which
    // is broken.
    ActivateBundles({{"main", {Text("Assets/A.txt", "a")}, {1}}, {"broken", {Text("Assets/B.txt", "b")}}});
    // The manifest still lists the bundle after its data is removed, so it is looked up as usual
    // and fails when it loads.
    std::filesystem::remove(Versions::GetDownloadDataPath("broken"));

    // The own bundle is there: the asset loads; its failed dependency is logged.
    auto a = std::static_pointer_cast<Strata::BundledAsset>(Load("Assets/A.txt"));
    EXPECT_EQ(a->status, LoadableStatus::SuccessToLoad) << a->error;
    EXPECT_TRUE(log.Has("Unable to load Dependencies Assets/A.txt with error: assetBundle == null"));
    // Index 0 is the asset's own bundle; its dependencies follow from index 1.
    const auto broken = a->dependencies->bundles.at(1);
    EXPECT_EQ(broken->status, LoadableStatus::Unloaded);  // gave its reference back and went idle
    EXPECT_EQ(broken->referenceCount(), 0);

    auto b = Asset::LoadAsync("Assets/B.txt", engine::AssetType::Text);
    EXPECT_NE(Bundle::Cache().at("broken"), broken);  // a new request loads afresh
    EXPECT_TRUE(assets_test::StepUntil(app.engine, [&] { return b->isDone(); }));
    // Here the failed bundle is the asset's own, so the asset fails too, unlike A.txt, which lost
    // only a dependency.
    EXPECT_EQ(b->error, "assetBundle == null");
    EXPECT_EQ(b->referenceCount(), 0);
    EXPECT_TRUE(log.Has("Unable to load BundledAsset Assets/B.txt with error: assetBundle == null"));

    a->Release();
    EXPECT_TRUE(assets_test::StepUntil(app.engine, [] { return Bundle::Cache().empty(); }));
    // Neither unload gave a failed bundle's reference back a second time.
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.type == engine::LogType::Warning; }),
              0);
}

TEST_F(BundleTest, DependenciesLoadTheOwnBundleFirstThenItsDependencies) {
    // The dependencies are recorded as {2, 1}, so "second" has to come before "first". A load in
    // index order would turn them round.
    ActivateBundles({{"own", {Text("Assets/A.txt", "a")}, {2, 1}},
                     {"first", {Text("Assets/F.txt", "f")}},
                     {"second", {Text("Assets/S.txt", "s")}}});
    auto asset = std::dynamic_pointer_cast<Strata::BundledAsset>(Load("Assets/A.txt"));
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->status, LoadableStatus::SuccessToLoad) << asset->error;
    const auto& bundles = asset->dependencies->bundles;
    ASSERT_EQ(bundles.size(), 3u);
    EXPECT_EQ(bundles[0]->info.name, "own");
    EXPECT_EQ(bundles[1]->info.name, "second");
    EXPECT_EQ(bundles[2]->info.name, "first");
    EXPECT_EQ(asset->dependencies->bundle, bundles[0]);
    asset->Release();
    Frames();
    EXPECT_TRUE(Bundle::Cache().empty());
}

TEST_F(BundleTest, DependencyErrors) {
    // Only index 0 exists, so dependency 7 names no bundle.
    ActivateBundles({{"own", {Text("Assets/A.txt", "a")}, {7}}});
    struct Case {
        const char* path;
        const char* error;
    };
    for (const Case& c :
         {Case{"Assets/A.txt", "info == null"}, Case{"Assets/None.txt", "Dependencies not found"}}) {
        // Driven directly instead of through an asset, so the test sets the path and calls Load()
        // and Unload() itself.
        auto dependencies = std::make_shared<Strata::Dependencies>();
        dependencies->pathOrURL = c.path;
        dependencies->Load();
        EXPECT_EQ(dependencies->status, LoadableStatus::FailedToLoad) << c.path;
        EXPECT_EQ(dependencies->error, c.error);
        // Needed after the failure too: for A.txt the own bundle was already taken before
        // dependency 7 failed.
        dependencies->Unload();
    }
    EXPECT_EQ(Bundle::LoadInternal(nullptr, false), nullptr);
    // "own" was given back by the unload.
    EXPECT_TRUE(assets_test::StepUntil(app.engine, [] { return Bundle::Cache().empty(); }));
}

TEST_F(BundleTest, TheVariantFollowsTheLocation) {
    ActivateBundles({{"here", {Text("Assets/A.txt", "a")}}, {"there", {}}});
    Versions::DownloadURL = "http://127.0.0.1:9/Bundles/";
    auto here = Bundle::LoadInternal(Versions::GetBundle("here"), false);
    auto there = Bundle::LoadInternal(Versions::GetBundle("there"), false);
    EXPECT_EQ(here->typeName(), "LocalBundle");
    EXPECT_EQ(there->typeName(), "DownloadBundle");
    EXPECT_EQ(there->status, LoadableStatus::Downloading);
    // The address is DownloadURL, then the platform name, then the bundle's name.
    EXPECT_EQ(there->pathOrURL, "http://127.0.0.1:9/Bundles/" + Versions::PlatformName + "/there");
    here->Release();
    // The cancel is made on the inner download; the steps below let the bundle take over its error
    // text.
    std::static_pointer_cast<Strata::DownloadBundle>(there)->download->Cancel();
    assets_test::StepUntil(app.engine, [&] { return there->isDone(); });
    EXPECT_EQ(there->error, "User Cancel.");

    // On the WebGL player every bundle comes through a web request.
    Bundle::ClearBundles();
    Versions::DownloadURL.clear();
    // Set once the cache is cleared. The variant is chosen when a bundle is created, so a cached
    // "here" would be handed out again as a LocalBundle.
    engine::Application::SetPlatform(engine::RuntimePlatform::WebGLPlayer);
    auto asset = Load("Assets/A.txt");
    EXPECT_EQ(Bundle::Cache().at("here")->typeName(), "WebBundle");
    ASSERT_EQ(asset->status, LoadableStatus::SuccessToLoad) << asset->error;
    EXPECT_EQ(asset->Get<engine::TextAsset>()->text(), "a");
    asset->Release();
}

}  // namespace
