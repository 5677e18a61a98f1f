/*
 * Loads a bundle and its dependencies as one unit. OnLoad fills the list from the manifest lookup,
 * then OnUpdate polls it through Check until the whole set is settled. LoadImmediate forces the
 * same list through and ends in the same Check.
 */
#include "assets/dependencies.h"

#include "assets/versions.h"

namespace Strata {

void Dependencies::OnLoad() {
    const BundleInfo* own = nullptr;
    std::vector<const BundleInfo*> dependencies;
    if (!Versions::GetDependencies(pathOrURL, own, dependencies)) return Finish("Dependencies not found");
    if (!own) return Finish("info == null");
    std::string error;
    bundle = Bundle::LoadInternal(own, mustCompleteOnNextFrame, &error);
    if (!bundle) return Finish(error);
    // Listed as soon as it is taken, so OnUnload can release it even when a dependency fails
    // below.
    bundles.push_back(bundle);
    for (const BundleInfo* dependency : dependencies) {
        auto loaded = Bundle::LoadInternal(dependency, mustCompleteOnNextFrame, &error);
        if (!loaded) return Finish(error);
        bundles.push_back(std::move(loaded));
    }
}

void Dependencies::OnUpdate() {
    if (status == LoadableStatus::Loading) Check();
}

void Dependencies::Check() {
    float sum = 0;
    for (const auto& item : bundles) {
        sum += item->progress;
        if (!item->error.empty()) {
            status = LoadableStatus::FailedToLoad;
            progress = 1;
            error = item->error;
            return;
        }
        if (!item->isDone()) {
            // Bundles after the first unfinished one are not counted: with four, the first at 1
            // and the second at 0.5, progress is 1.5 / 4 * 0.5 = 0.1875.
            progress = sum / static_cast<float>(bundles.size()) * 0.5f;
            return;
        }
    }
    Finish(assetBundle() ? std::string() : "assetBundle == null");
}

std::string Dependencies::LoadImmediate() {
    if (isDone()) return {};
    std::string result;
    for (const auto& item : bundles) {
        std::string error = item->LoadImmediate();
        // Keeps the first error, yet the remaining bundles are still loaded.
        if (result.empty()) result = std::move(error);
    }
    Check();
    return result;
}

void Dependencies::OnUnload() {
    for (const auto& item : bundles)
        if (item->error.empty()) item->Release();
    bundles.clear();
    bundle.reset();
}

}  // namespace Strata
