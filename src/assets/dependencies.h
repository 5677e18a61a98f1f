#pragma once
// The bundles one asset needs: the bundle that holds it (first) and the bundles that one depends on, in
// manifest order, found through the active manifests.
//
// Reference counts (main thread only): loading takes one reference on every bundle (through
// Bundle::LoadInternal); Unload() gives back each one that did not fail (a failed bundle gave its
// reference back when it completed). Its owner (an asset or a scene) unloads it rather than releasing it.
#include <memory>
#include <vector>

#include "assets/bundle.h"
#include "assets/loadable.h"

namespace Strata {

class Dependencies : public Loadable {
  public:
    std::vector<std::shared_ptr<Bundle>> bundles;  // own bundle first, then its dependencies
    std::shared_ptr<Bundle> bundle;                // the asset's own bundle

    std::shared_ptr<engine::AssetBundle> assetBundle() const {
        return bundle ? bundle->assetBundle : nullptr;
    }

    // Makes every bundle load synchronously (a bundle still to be downloaded blocks for the transfer).
    std::string LoadImmediate() override;
    std::string_view typeName() const override { return "Dependencies"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;

  private:
    // Sums the bundles' progress and finishes once all are done, or at the first failed one.
    void Check();
};

}  // namespace Strata
