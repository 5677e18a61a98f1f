/*
 * Loads an asset in two stages kept in `status`: DependentLoading waits for the bundles, Loading
 * for the object inside the own bundle. OnLoad() starts the first stage and OnUpdate() advances at
 * most one stage per call. LoadImmediate() can take over in either stage and finishes in the same
 * call.
 */
#include "assets/bundled_asset.h"

namespace Strata {

std::shared_ptr<Asset> BundledAsset::Create(const std::string& path, engine::AssetType type) {
    auto asset = std::make_shared<BundledAsset>();
    asset->pathOrURL = path;
    asset->type = type;
    return asset;
}

void BundledAsset::OnLoad() {
    dependencies = std::make_shared<Dependencies>();
    dependencies->pathOrURL = pathOrURL;
    dependencies->mustCompleteOnNextFrame = mustCompleteOnNextFrame;
    dependencies->Load();
    status = LoadableStatus::DependentLoading;
}

void BundledAsset::OnUpdate() {
    if (status == LoadableStatus::DependentLoading)
        UpdateDependentLoading();
    else if (status == LoadableStatus::Loading)
        UpdateLoading();
}

void BundledAsset::UpdateDependentLoading() {
    if (!dependencies) return Finish("dependencies == null");
    // Each stage fills half of the bar: bundles at 0.6 show 0.3, and an object load at 0.5 shows
    // 0.75.
    progress = dependencies->progress * 0.5f;
    if (!dependencies->isDone()) return;
    const auto bundle = dependencies->assetBundle();
    if (!bundle) return Finish("assetBundle == null");
    request = bundle->LoadAssetAsync(pathOrURL, type);
    status = LoadableStatus::Loading;
}

void BundledAsset::UpdateLoading() {
    if (!request) return Finish("request == null");
    progress = request->progress() * 0.5f + 0.5f;
    if (!request->isDone()) return;
    asset = request->asset();
    Finish(asset ? std::string() : "asset == null");
}

// The returned string is empty on every path; success or failure is passed to Finish().
std::string BundledAsset::LoadImmediate() {
    if (isDone()) return {};
    if (!dependencies) {
        Finish("dependencies == null");
        return {};
    }
    if (!dependencies->isDone()) dependencies->LoadImmediate();
    const auto bundle = dependencies->assetBundle();
    if (!bundle) {
        Finish("dependencies.assetBundle == null");
        return {};
    }
    // An object load already started by OnUpdate() is used, rather than loading the object a
    // second time.
    if (request) {
        asset = request->asset();
    } else {
        std::string error;
        asset = bundle->LoadAsset(pathOrURL, type, &error);
    }
    Finish(asset ? std::string() : "target == null");
    return {};
}

void BundledAsset::OnUnload() {
    // May be null when the asset is unloaded without OnLoad() having run.
    if (dependencies) dependencies->Unload();
    dependencies.reset();
    request.reset();
    asset.reset();
}

}  // namespace Strata
