#pragma once
// Starts the asset system on a built application package, the way the host does before its first scene:
// the package installed, the data folders in a test's sandbox, the versions registry initialised.
#include <string>

#include "assets/initialize_versions.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "bundle_fixture.h"
#include "engine/app_package.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "support/temp_dir.h"

namespace assets_test {

// Installs the package at `app` (an "out/app" folder of BuildContent), puts the persistent and cache
// folders in `sandbox` and initialises the versions registry, stepping `engine` until it is done. Empty
// on success, else what failed.
inline std::string InstallBuiltPackage(const std::string& app, const testing_support::TempDir& sandbox,
                                       engine::Engine& engine) {
    Strata::Versions::Reset();
    engine::AppPackage package;
    std::string error;
    if (!engine::AppPackage::Open(app, package, error)) return error;
    package.Install();
    engine::Application::SetPersistentDataPath(sandbox / "data");
    engine::Application::SetTemporaryCachePath(sandbox / "cache");
    Strata::Updater::EnsureCreated(engine);
    auto initialize = Strata::Versions::InitializeAsync();
    if (!StepUntil(engine, [&] { return initialize->isDone(); })) return "the versions did not initialise";
    return initialize->error;
}

}  // namespace assets_test
