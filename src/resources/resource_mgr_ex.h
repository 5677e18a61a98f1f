#pragma once
// ResourceMgrEx: the loading front-end over the asset system. Resource names map to asset paths under
// the content root ("Assets/ResSource/" + name + suffix); loads go through Strata::Asset and
// Strata::InstantiateObject, and the instances made by Instantiate remember their template so that
// Destroy gives it back.
//
// Reference counts (main thread only):
//   LoadPrefab       takes one reference and keeps it (the template stays loaded).
//   LoadResource...  a returned object holds one reference; nothing gives it back except UnLoadResource
//                    on the asset. An object of another kind gives its reference back at once.
//   LoadTextAsset    with bAfterRemove gives the reference back at once: read the text before the next
//                    frame step, when the asset may be unloaded.
//   LoadAsset...     the caller owns one reference of the returned asset (UnLoadResource gives it back).
//   Instantiate      takes one reference, held by the tracked instance until Destroy(go) gives it back,
//                    exactly once.
//   InstantiateAsync the operation holds the reference (Destroy(operation) or its clean-up gives it back).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/asset.h"
#include "assets/instantiate_object.h"
#include "engine/bundle_objects.h"
#include "engine/component.h"
#include "engine/node.h"
#include "ui/package.h"

namespace ResManager {

class ResourceMgrEx : public engine::Component {
  public:
    static inline const std::string kContentRoot = "Assets/ResSource/";
    static inline const std::string kPrefabSuffix = ".prefab";
    static inline const std::string kImageSuffix = ".png";

    // "Assets/ResSource/" + name + suffix.
    static std::string ResPath(std::string_view name, std::string_view suffix);
    // The name of an audio clip with ".ogg" added unless it ends in ".wav", ".mp3" or ".flac".
    static std::string AudioName(std::string_view name);

    // The known instance, else one found in the scene, else a new one on a node "ResourceMgrEx" that
    // survives scene changes. Needs a running engine.
    static ResourceMgrEx& Instance();

    // A new instance of "Assets/ResSource/" + name + ".prefab"; null with an error logged on failure.
    engine::Node* LoadPrefab(const std::string& name);

    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& name, const std::string& suffix) {
        return std::dynamic_pointer_cast<T>(LoadObject(ResPath(name, suffix), T::kType));
    }
    // The material of "Assets/ResSource/" + name (no suffix added), shared with its loaded asset.
    std::shared_ptr<engine::Material> LoadMaterial(const std::string& name);
    std::shared_ptr<engine::Sprite> LoadSprite(const std::string& name);
    std::shared_ptr<engine::Texture> LoadTexture(const std::string& name);
    std::shared_ptr<engine::AudioClip> LoadAudio(const std::string& name);
    // `name` is a full asset path (no root added).
    std::shared_ptr<engine::TextAsset> LoadTextAsset(const std::string& name, bool bAfterRemove);

    std::shared_ptr<Strata::Asset> LoadAsset(const std::string& path, engine::AssetType type);
    std::shared_ptr<Strata::Asset> LoadAssetAsync(const std::string& path,
                                                  Strata::Asset::Callback completeAction);
    std::shared_ptr<Strata::Asset> LoadAssetAsync(const std::string& path, engine::AssetType type,
                                                  Strata::Asset::Callback completeAction);
    void UnLoadResource(const std::shared_ptr<Strata::Asset>& asset);

    // Tracked instances of "Assets/ResSource/" + resPath + ".prefab".
    engine::Node* Instantiate(const std::string& resPath);
    // Destroys `go` (at the end of the frame); a tracked instance gives its template back once.
    void Destroy(engine::Node* go);

    std::shared_ptr<Strata::InstantiateObject> InstantiateAsync(const std::string& resPath,
                                                                Strata::Operation::Callback nCompleted);
    // `callFunc` receives the new instance (empty when the instantiation failed).
    std::shared_ptr<Strata::InstantiateObject> InstantiateAsync(const std::string& resPath,
                                                                std::function<void(engine::Node*)> callFunc);
    void Destroy(const std::shared_ptr<Strata::InstantiateObject>& instantiateObject);

    // Writes `data` to `path`, creating its folder; file-system errors are thrown to the caller.
    static void SaveFile(std::string_view data, const std::string& path);

    // Number of tracked instances (live or not yet destroyed through Destroy).
    std::size_t trackedCount() const { return _goAssets.size(); }

    void OnDestroy() override;

  private:
    struct Tracked {
        engine::Handle<engine::Node> go;
        std::shared_ptr<Strata::Asset> asset;
    };

    // Loads `path` synchronously; the object, or null (the reference given back when the asset loaded
    // an object of another kind or none).
    static std::shared_ptr<engine::AssetObject> LoadObject(const std::string& path, engine::AssetType type);

    std::unordered_map<const engine::Node*, Tracked> _goAssets;
};

// The UI asset source over the asset system: loads `assetPath` synchronously (images as textures,
// handed on as PNG bytes; everything else as text), copies the bytes and gives the reference back.
ui::LoadedAsset LoadUiAssetBytes(const std::string& assetPath);
// Makes LoadUiAssetBytes the source of host::LoadUiAsset (UI packages and the start-up texts).
void InstallUiAssetSource();

}  // namespace ResManager
