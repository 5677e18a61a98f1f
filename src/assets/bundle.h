#pragma once
// An engine asset bundle as a loadable, shared by name through `Cache`.
//
// Reference counts (main thread only):
//   LoadInternal(info)  takes one reference for the caller (normally a Dependencies), creating and
//                       caching the bundle on first use; the caller releases it once.
//   Release() to zero   the bundle joins the idle list; UpdateBundles() unloads it in a later frame, once
//                       it is done loading and still unused, and drops it from `Cache`.
//   Unload()            unloads the engine bundle together with every object loaded from it.
//
// Variants by location: WebBundle on the WebGL player; DownloadBundle for a URL under
// Versions::DownloadURL (not on the device yet); LocalBundle for built-in and downloaded files, and for
// every bundle when no download URL is configured.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/loadable.h"
#include "assets/manifest_records.h"
#include "engine/asset_bundle.h"

namespace Strata {

class Bundle : public Loadable {
  public:
    BundleInfo info;                                   // a copy: manifests may be replaced meanwhile
    std::shared_ptr<engine::AssetBundle> assetBundle;  // once loaded

    // The cached bundle of `info` (created on first use), loaded; synchronously with
    // `mustCompleteOnNextFrame`. Null with `error` set when `info` is null or its name is refused.
    static std::shared_ptr<Bundle> LoadInternal(const BundleInfo* info, bool mustCompleteOnNextFrame,
                                                std::string* error = nullptr);

    static const std::unordered_map<std::string, std::shared_ptr<Bundle>>& Cache();
    // Idle step: unloads the idle bundles that are done and still unused, within the time slice.
    static void UpdateBundles();
    // Forgets the cache and the idle list without unloading (tests).
    static void ClearBundles();

  protected:
    // Takes the result of a finished engine load and finishes.
    void FinishWith(std::shared_ptr<engine::AssetBundle> bundle);

    void OnUnused() override;
    void OnUnload() override;
    // Drops the variant's requests.
    virtual void DropRequests() {}
};

}  // namespace Strata
