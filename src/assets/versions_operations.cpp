// Versions: the entry points that create and start the operations of the update pipeline.
#include "assets/clear_versions.h"
#include "assets/download_versions.h"
#include "assets/get_download_size.h"
#include "assets/initialize_versions.h"
#include "assets/unpack_binary.h"
#include "assets/update_versions.h"
#include "assets/versions.h"

namespace Strata {
namespace {

// Every input field has to be assigned before this call, because Start runs here, before the
// caller sees the operation.
template <class T>
std::shared_ptr<T> Started(std::shared_ptr<T> operation) {
    operation->Start();
    return operation;
}

// `bundles` holds raw pointers to records of the `sources` manifests. The operation takes the
// shared_ptrs along, so those records stay alive even if the registry drops or replaces a manifest
// while the operation runs.
std::shared_ptr<GetDownloadSize> SizeOf(std::vector<std::shared_ptr<Manifest>> sources,
                                        std::vector<const BundleInfo*> bundles) {
    auto operation = std::make_shared<GetDownloadSize>();
    operation->sources = std::move(sources);
    operation->bundles = std::move(bundles);
    return Started(std::move(operation));
}

}  // namespace

std::shared_ptr<InitializeVersions> Versions::InitializeAsync() {
    // Has to run first: it fills the list that PlayerManifests() returns below, and it installs
    // the factories and folders.
    InitializeOnLoad();
    auto operation = std::make_shared<InitializeVersions>();
    operation->manifests = PlayerManifests();
    return Started(std::move(operation));
}

std::shared_ptr<UpdateVersions> Versions::UpdateAsync(std::span<const std::string> manifests) {
    auto operation = std::make_shared<UpdateVersions>();
    // A span owns nothing, so the names are copied; the operation can outlive the caller's array.
    operation->manifests.assign(manifests.begin(), manifests.end());
    return Started(std::move(operation));
}

std::shared_ptr<GetDownloadSize> Versions::GetDownloadSizeAsync(std::span<const std::string> groupNames) {
    // `Manifests` is copied into the operation, so a manifest activated later does not change what
    // this query covers.
    return SizeOf(Manifests, GetBundlesWithGroups(Manifests, groupNames));
}

std::shared_ptr<GetDownloadSize> Versions::GetDownloadSizeWithAssetsAsync(
    std::span<const std::string> assetNames) {
    return SizeOf(Manifests, GetBundlesWithAssets(Manifests, assetNames));
}

std::shared_ptr<GetDownloadSize> Versions::GetDownloadSizeAsync(const UpdateVersions& updateVersions,
                                                                std::span<const std::string> groups) {
    auto fetched = updateVersions.FetchedManifests();
    // Selected in a statement of its own, before `fetched` is moved. Inside one call the order of
    // the arguments is unspecified, and the selection could then see an emptied list.
    auto bundles = GetBundlesWithGroups(fetched, groups);
    return SizeOf(std::move(fetched), std::move(bundles));
}

std::shared_ptr<GetDownloadSize> Versions::GetDownloadSizeAsyncWithAssetPaths(
    const UpdateVersions& updateVersions, std::span<const std::string> assetPaths) {
    auto fetched = updateVersions.FetchedManifests();
    auto bundles = GetBundlesWithAssets(fetched, assetPaths);
    return SizeOf(std::move(fetched), std::move(bundles));
}

std::shared_ptr<DownloadVersions> Versions::DownloadAsync(std::span<const DownloadInfo> groups) {
    auto operation = std::make_shared<DownloadVersions>();
    // Copied for the same reason as the names in UpdateAsync: the span may be gone while the
    // download still runs.
    operation->groups.assign(groups.begin(), groups.end());
    return Started(std::move(operation));
}

std::shared_ptr<ClearVersions> Versions::ClearAsync() {
    return Started(std::make_shared<ClearVersions>());
}

std::shared_ptr<UnpackBinary> Versions::UnpackAsync(const std::string& name) {
    auto operation = std::make_shared<UnpackBinary>();
    operation->name = name;
    return Started(std::move(operation));
}

}  // namespace Strata
