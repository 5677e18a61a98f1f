#pragma once
// The default asset: finds the asset's bundle and the bundles it depends on through the active
// manifests (Dependencies), then loads the object from the own bundle. Unloading it unloads the
// dependency set, which gives the bundles' references back. Main thread only.
#include <memory>
#include <string>

#include "assets/asset.h"
#include "assets/dependencies.h"

namespace Strata {

class BundledAsset : public Asset {
  public:
    std::shared_ptr<Dependencies> dependencies;
    std::shared_ptr<engine::AssetLoad> request;  // the engine's asynchronous object load

    // The registry's default asset factory.
    static std::shared_ptr<Asset> Create(const std::string& path, engine::AssetType type);

    // Blocks until the bundles are there (downloading them if needed), then loads the object at once.
    std::string LoadImmediate() override;
    std::string_view typeName() const override { return "BundledAsset"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;

  private:
    void UpdateDependentLoading();
    void UpdateLoading();
};

}  // namespace Strata
