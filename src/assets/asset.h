#pragma once
// One engine object (text, texture, sprite, clip, node template, scene, data asset) loaded by its asset
// path or short name and shared through `Cache` by full path.
//
//   auto logo = Asset::LoadAsync("Assets/ResSource/UI/Logo.png", engine::AssetType::Texture,
//                                [](Asset& a) { Show(a.Get<engine::Texture>()); });
//   ...
//   logo->Release();  // exactly once, by whoever keeps the handle
//
// Reference counts (main thread only): every Load/LoadAsync that returns an asset takes one reference
// for the caller, who gives it back with Release() exactly once. A failed asset gives its reference back
// itself when it completes: its holder must not release it again. At zero the asset waits on the idle
// list and UpdateAssets() unloads it in a later frame (dropping its bundles' references) unless it was
// taken again meanwhile. KeepAliveOnLoad makes every later Release() a no-op.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/loadable.h"
#include "engine/bundle_objects.h"

namespace Strata {

class Asset : public Loadable {
  public:
    using Callback = std::function<void(Asset&)>;
    using Loadable::Load;

    std::vector<Callback> completed;  // called once when the load completes, then dropped
    std::shared_ptr<engine::AssetObject> asset;
    engine::AssetType type = engine::AssetType::Text;

    template <class T>
    std::shared_ptr<T> Get() const {
        return std::dynamic_pointer_cast<T>(asset);
    }

    // Loads synchronously and returns the asset loaded (or failed). Null, with "FileNotFoundException
    // {path}" logged, when no active manifest has the path.
    static std::shared_ptr<Asset> Load(const std::string& path, engine::AssetType type);
    // Loads over frames; `completed` is called in a frame step once the asset is done, also when it was
    // done already. Null as for Load.
    static std::shared_ptr<Asset> LoadAsync(const std::string& path, engine::AssetType type,
                                            Callback completed = {});
    static void KeepAliveOnLoad(const std::shared_ptr<Asset>& asset);

    static const std::unordered_map<std::string, std::shared_ptr<Asset>>& Cache();
    // Idle step: unloads the idle assets that are done and still unused, within the time slice.
    static void UpdateAssets();
    // Forgets the cache and the idle list without unloading (tests).
    static void ClearAssets();

  protected:
    void OnComplete() override;
    void OnUnused() override;

  private:
    static std::shared_ptr<Asset> LoadWith(std::string path, engine::AssetType type, Callback completed,
                                           bool synchronous);
};

}  // namespace Strata
