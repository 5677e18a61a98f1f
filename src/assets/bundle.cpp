/*
 * Hands out shared bundles by name and unloads them once nobody holds them. LoadInternal() finds
 * the bundle in the cache or makes the variant that fits its location, then starts the load, so a
 * later request for the same name joins the first object. When the count falls to zero, OnUnused()
 * queues the bundle, and UpdateBundles() unloads it from there in a later frame. The cache and the
 * queue are function-local statics that all these steps share.
 */
#include "assets/bundle.h"

#include <vector>

#include "assets/download_bundle.h"
#include "assets/local_bundle.h"
#include "assets/sliced_walk.h"
#include "assets/versions.h"
#include "assets/web_bundle.h"
#include "engine/application.h"

namespace Strata {
namespace {

std::unordered_map<std::string, std::shared_ptr<Bundle>>& BundleCache() {
    static std::unordered_map<std::string, std::shared_ptr<Bundle>> cache;
    return cache;
}

std::vector<std::shared_ptr<Bundle>>& IdleBundles() {
    static std::vector<std::shared_ptr<Bundle>> idle;
    return idle;
}

std::shared_ptr<Bundle> Make(const std::string& location) {
    if (engine::Application::platform() == engine::RuntimePlatform::WebGLPlayer)
        return std::make_shared<WebBundle>();
    // The empty test is needed because every string starts with an empty prefix: with no download
    // URL set, a local path would otherwise become a DownloadBundle.
    if (!Versions::DownloadURL.empty() && location.starts_with(Versions::DownloadURL))
        return std::make_shared<DownloadBundle>();
    return std::make_shared<LocalBundle>();
}

}  // namespace

std::shared_ptr<Bundle> Bundle::LoadInternal(const BundleInfo* info, bool mustCompleteOnNextFrame,
                                             std::string* error) {
    if (!info) {
        if (error) *error = "info == null";
        return nullptr;
    }
    auto& cache = BundleCache();
    auto it = cache.find(info->name);
    if (it == cache.end()) {
        const std::string location = Versions::GetBundlePathOrURL(*info);
        if (location.empty()) {
            if (error) *error = "Refused bundle name " + info->name;
            return nullptr;
        }
        auto bundle = Make(location);
        bundle->pathOrURL = location;
        bundle->info = *info;
        it = cache.emplace(info->name, std::move(bundle)).first;
    }
    // A copy of the pointer, so the object stays alive even if loading changes the map that `it`
    // points into.
    const std::shared_ptr<Bundle> bundle = it->second;
    bundle->mustCompleteOnNextFrame = mustCompleteOnNextFrame;
    bundle->Load();
    if (mustCompleteOnNextFrame) bundle->LoadImmediate();
    return bundle;
}

const std::unordered_map<std::string, std::shared_ptr<Bundle>>& Bundle::Cache() {
    return BundleCache();
}

void Bundle::UpdateBundles() {
    WalkSliced(IdleBundles(), [](const std::shared_ptr<Bundle>& bundle) {
        if (!bundle->isDone()) return false;
        // A bundle taken again since it was queued stays loaded and cached.
        if (bundle->reference.unused()) {
            bundle->Unload();
            // The same name may be cached by a newer object after an earlier unload.
            auto& cache = BundleCache();
            if (const auto it = cache.find(bundle->info.name); it != cache.end() && it->second == bundle)
                cache.erase(it);
        }
        return true;
    });
}

void Bundle::ClearBundles() {
    BundleCache().clear();
    IdleBundles().clear();
}

// A null engine bundle becomes an error here, so a failed engine load can be passed in as it is.
void Bundle::FinishWith(std::shared_ptr<engine::AssetBundle> bundle) {
    assetBundle = std::move(bundle);
    Finish(assetBundle ? std::string() : "assetBundle == null");
}

void Bundle::OnUnused() {
    IdleBundles().push_back(std::static_pointer_cast<Bundle>(shared_from_this()));
}

void Bundle::OnUnload() {
    if (assetBundle) assetBundle->Unload(true);
    assetBundle.reset();
    DropRequests();
}

}  // namespace Strata
