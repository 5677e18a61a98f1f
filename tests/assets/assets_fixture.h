#pragma once
// A sandboxed application for asset tests: streaming assets, persistent data and temporary cache in a
// fresh folder, the registry initialised on them, an engine with the asset system's Updater.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assets/loadable.h"
#include "assets/manifest.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "support/temp_dir.h"

namespace assets_test {

class AssetsApp {
  public:
    explicit AssetsApp(const std::string& streamingAssets = {}) {
        engine::Application::SetStreamingAssetsPath(streamingAssets.empty() ? dir / "app/assets"
                                                                            : streamingAssets);
        engine::Application::SetPersistentDataPath(dir / "data");
        engine::Application::SetTemporaryCachePath(dir / "cache");
        Strata::Versions::Reset();
        Strata::Versions::InitializeOnLoad();
        Strata::Updater::EnsureCreated(engine);
    }
    ~AssetsApp() {
        Strata::Versions::Reset();
        engine::Application::Reset();
    }

    // Writes a built-in manifest (and its version file) the way the content build does.
    void WriteManifest(const std::string& path, const std::string& name, int version,
                       const std::string& appVersion,
                       const std::string& assetPath = "Assets/Scenes/Login.scene") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Strata::Manifest m;
        m.name = name;
        m.version = version;
        m.appVersion = appVersion;
        m.AddAsset(assetPath);
        Strata::BundleInfo b;
        b.name = "scenes.bundle";
        m.AddBundle(b);
        ASSERT_TRUE(m.Save(path).ok());
    }

    // Steps frames until `loadable` is done (at most `frames`).
    void RunUntilDone(const Strata::Loadable& loadable, int frames = 10) {
        for (int i = 0; i < frames && !loadable.isDone(); ++i) engine.Step(1.0 / 30);
    }

    testing_support::TempDir dir;
    engine::Engine engine;
};

}  // namespace assets_test
