/*
 * Holds assets for one owner in two groups, preloads found by path and a bounded queue. Both load
 * through Asset::LoadAsync, and their references go back through GiveBack, either when the queue
 * overflows or in Clear.
 */
#include "assets/assets.h"

#include <algorithm>

namespace Strata {
namespace {

// A failed asset gave its reference back when it completed.
void GiveBack(const std::shared_ptr<Asset>& asset) {
    if (asset->error.empty()) asset->Release();
}

}  // namespace

std::shared_ptr<Asset> Assets::Preload(const std::string& path, engine::AssetType type,
                                       Asset::Callback completed) {
    // A hit takes no new reference, so the preloader still owns just one for this entry. The key
    // is the path as requested: a short name and its full path make two entries, each with its own
    // reference.
    if (const auto it = cache.find(path); it != cache.end()) return it->second;
    auto asset = Asset::LoadAsync(path, type, std::move(completed));
    if (!asset) return nullptr;
    cache.emplace(path, asset);
    preload.push_back(asset);
    return asset;
}

std::shared_ptr<Asset> Assets::Enqueue(const std::string& path, engine::AssetType type,
                                       Asset::Callback completed) {
    // A loop, because SetQueueSize may have shrunk the limit: with 10 queued and a new limit of 4,
    // seven are given back and the new asset becomes the fourth. With a limit of 0 the queue
    // empties and the new asset is still queued.
    while (!queue.empty() && static_cast<std::int32_t>(queue.size()) >= queueSize) {
        GiveBack(queue.front());
        queue.pop_front();
    }
    auto asset = Asset::LoadAsync(path, type, std::move(completed));
    if (asset) queue.push_back(asset);
    return asset;
}

void Assets::SetQueueSize(std::int32_t size, bool autoMaxSize) {
    queueSize = autoMaxSize ? std::max(queueSize, size) : size;
}

float Assets::GetProgress() const {
    if (preload.empty()) return 1;
    const auto done =
        std::count_if(preload.begin(), preload.end(), [](const auto& a) { return a->isDone(); });
    return static_cast<float>(done) / static_cast<float>(preload.size());
}

void Assets::Clear() {
    for (const auto& asset : queue) GiveBack(asset);
    for (const auto& asset : preload) GiveBack(asset);
    queue.clear();
    preload.clear();
    cache.clear();
}

}  // namespace Strata
