/*
 * Loads assets through one cache keyed by full path, so requests for the same path share an
 * object. LoadWith finds or creates the entry, adds the callback and starts the load. When the
 * last reference goes, OnUnused puts the asset on the idle list, and UpdateAssets later unloads it
 * and drops its cache entry unless it was taken again.
 */
#include "assets/asset.h"

#include "assets/logger.h"
#include "assets/sliced_walk.h"
#include "assets/versions.h"

namespace Strata {
namespace {

std::unordered_map<std::string, std::shared_ptr<Asset>>& AssetCache() {
    static std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    return cache;
}

std::vector<std::shared_ptr<Asset>>& IdleAssets() {
    static std::vector<std::shared_ptr<Asset>> idle;
    return idle;
}

}  // namespace

std::shared_ptr<Asset> Asset::LoadWith(std::string path, engine::AssetType type, Callback completed,
                                       bool synchronous) {
    if (!Versions::GetAsset(path)) {
        Logger::E("FileNotFoundException {0}", path);
        return nullptr;
    }
    // Done before the cache lookup, so that a short name and its full path meet in the same entry.
    Versions::GetActualPath(path);
    auto& cache = AssetCache();
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::string error;
        auto created = Versions::CreateAsset(path, type, &error);
        if (!created) {
            Logger::E("{0}", error);
            return nullptr;
        }
        it = cache.emplace(path, std::move(created)).first;
    }
    const std::shared_ptr<Asset> asset = it->second;
    // Added before Load(), so that a load which completes at once still finds its callback.
    if (completed) asset->completed.push_back(std::move(completed));
    asset->mustCompleteOnNextFrame = synchronous;
    asset->Load();
    if (synchronous) asset->LoadImmediate();
    return asset;
}

std::shared_ptr<Asset> Asset::Load(const std::string& path, engine::AssetType type) {
    return LoadWith(path, type, {}, true);
}

std::shared_ptr<Asset> Asset::LoadAsync(const std::string& path, engine::AssetType type, Callback completed) {
    return LoadWith(path, type, std::move(completed), false);
}

void Asset::KeepAliveOnLoad(const std::shared_ptr<Asset>& asset) {
    if (asset) asset->keepAliveOnLoad = true;
}

const std::unordered_map<std::string, std::shared_ptr<Asset>>& Asset::Cache() {
    return AssetCache();
}

void Asset::UpdateAssets() {
    WalkSliced(IdleAssets(), [](const std::shared_ptr<Asset>& asset) {
        if (!asset->isDone()) return false;
        if (asset->reference.unused()) {
            asset->Unload();
            auto& cache = AssetCache();
            // Erases the entry only if it still holds this very object; another asset cached under
            // the same path must stay.
            if (const auto it = cache.find(asset->pathOrURL); it != cache.end() && it->second == asset)
                cache.erase(it);
        }
        return true;
    });
}

void Asset::ClearAssets() {
    AssetCache().clear();
    IdleAssets().clear();
}

void Asset::OnComplete() {
    // Moved to a local list first: a callback may load this asset again and add to `completed`,
    // which must not change the list being walked.
    const auto callbacks = std::move(completed);
    completed.clear();
    for (const auto& callback : callbacks) callback(*this);
}

void Asset::OnUnused() {
    // Whoever waited for these callbacks has given the asset back, so they are dropped uncalled.
    // The idle list's shared pointer then keeps the object alive until UpdateAssets reaches it.
    completed.clear();
    IdleAssets().push_back(std::static_pointer_cast<Asset>(shared_from_this()));
}

}  // namespace Strata
