#pragma once
// A per-owner preloader of assets: preloaded assets kept by path until Clear(), and a first-in first-out
// queue of at most `queueSize` assets whose oldest is given back when a new one is queued.
//
// Reference counts (main thread only): every asset it loads holds one reference owned by the preloader;
// the queue gives the oldest back as new ones arrive, and Clear() gives back all the others. The owner
// calls Clear() once when it is done with them (the destructor does not).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/asset.h"

namespace Strata {

class Assets {
  public:
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;  // preloaded, by requested path
    std::vector<std::shared_ptr<Asset>> preload;
    std::deque<std::shared_ptr<Asset>> queue;
    std::int32_t queueSize = 10;

    // The entry preloaded for `path` (its `completed` is then not called again), or a new asynchronous
    // load. Null when no active manifest has the path.
    std::shared_ptr<Asset> Preload(const std::string& path, engine::AssetType type,
                                   Asset::Callback completed = {});
    // Gives back the oldest queued assets while the queue is full, then loads and queues the new one.
    std::shared_ptr<Asset> Enqueue(const std::string& path, engine::AssetType type,
                                   Asset::Callback completed = {});
    // With `autoMaxSize` the larger of the old and the new size.
    void SetQueueSize(std::int32_t size, bool autoMaxSize);
    // Done preloads ÷ all preloads; 1 with none.
    float GetProgress() const;
    template <class T>
    std::shared_ptr<T> GetAsset(const std::string& path) const {
        const auto it = cache.find(path);
        return it == cache.end() ? nullptr : it->second->Get<T>();
    }
    void Clear();
};

}  // namespace Strata
