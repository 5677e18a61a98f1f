#pragma once
// Asset bundles: zip archives of named objects with an index (docs/bundle-format.md).
//
//   auto bundle = AssetBundle::LoadFromFile(path, &error);            // null on failure, error logged
//   auto logo = bundle->LoadAsset<Texture>("Assets/ResSource/UI/Logo.png");
//   bundle->Unload(true);                                              // logo now reads as unloaded
//
// Bundles and objects are held by std::shared_ptr. A bundle keeps no strong reference to the objects it
// made: an object lives while someone holds it, and loading it again while it lives gives the same object.
// Unload(false) forgets the bundle's file and leaves the objects usable; Unload(true) also unloads every
// object made from it that is still alive. Asynchronous loads read and decode on a worker thread and
// complete on the main thread in a later frame (the engine must exist); everything else is main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle_index.h"
#include "engine/bundle_objects.h"
#include "engine/object.h"

namespace engine {

class AssetBundle;
class BundleArchive;

// An asynchronous bundle load.
class BundleLoad {
  public:
    BundleLoad();
    ~BundleLoad();
    bool isDone() const { return m_done; }
    float progress() const;
    const std::string& error() const { return m_error; }
    // The bundle, or null after a failure. While the load still runs this waits for the worker and
    // completes the load at once. Main thread.
    std::shared_ptr<AssetBundle> bundle();
    // Called once when the load ends, successfully or not.
    std::function<void(BundleLoad&)> completed;

  private:
    friend struct BundleLoadAccess;
    struct Work;
    std::unique_ptr<Work> m_work;
    bool m_done = false;
    std::string m_error;
    std::shared_ptr<AssetBundle> m_bundle;
};

// An asynchronous object load.
class AssetLoad {
  public:
    AssetLoad();
    ~AssetLoad();
    bool isDone() const { return m_done; }
    float progress() const;
    const std::string& error() const { return m_error; }
    // The object, or null after a failure. While the load still runs this loads the object synchronously
    // and completes at once. Main thread.
    std::shared_ptr<AssetObject> asset();
    template <class T>
    std::shared_ptr<T> Get() {
        return std::dynamic_pointer_cast<T>(asset());
    }
    std::function<void(AssetLoad&)> completed;

  private:
    friend struct AssetLoadAccess;
    struct Work;
    std::unique_ptr<Work> m_work;
    std::shared_ptr<AssetBundle> m_bundle;
    std::string m_name;
    AssetType m_type = AssetType::Text;
    bool m_done = false;
    std::string m_error;
    std::shared_ptr<AssetObject> m_asset;
};

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
  public:
    // Loads a bundle file: a disk path or an "ARCHIVE!/ENTRY" path of the file layer. Null with `error`
    // set and logged, naming the file, when it is missing, damaged, truncated or not a bundle.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<BundleLoad> LoadFromFileAsync(const std::string& path);
    // Loads a bundle from its bytes; `source` names it in messages (a URL, a file name).
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, const std::string& source,
                                                       std::string* error = nullptr);
    static std::shared_ptr<BundleLoad> LoadFromMemoryAsync(std::string bytes, std::string source);
    // The bundles loaded and not unloaded, in load order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Releases what the loaded bundles keep of the objects that nothing references any longer (their
    // records, and the records of bundles that are gone); returns the number of objects released. Objects
    // still held stay, and loading them again gives the same object.
    static size_t UnloadUnusedAssets();

    ~AssetBundle() override;

    // The file or source the bundle was loaded from.
    const std::string& name() const { return m_name; }
    bool isLoaded() const { return m_archive != nullptr; }
    // The index records in file order; empty once unloaded.
    const std::vector<BundleEntry>& entries() const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool Contains(const std::string& name) const;

    // Loads an object by full asset path and type. Null with `error` set and logged when the bundle was
    // unloaded, the name is not in the index, the type differs, or the entry is absent or damaged.
    std::shared_ptr<AssetObject> LoadAsset(const std::string& name, AssetType type,
                                           std::string* error = nullptr);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name, std::string* error = nullptr) {
        return std::static_pointer_cast<T>(LoadAsset(name, T::kType, error));
    }
    std::shared_ptr<AssetLoad> LoadAssetAsync(const std::string& name, AssetType type);

    // Releases the bundle's file; with `unloadAllLoadedObjects` also unloads the objects made from it.
    // Handles to the bundle then read as empty. Calling it again does nothing.
    void Unload(bool unloadAllLoadedObjects);

  private:
    friend struct BundleLoadAccess;
    friend struct AssetLoadAccess;
    explicit AssetBundle(std::shared_ptr<BundleArchive> archive);
    static std::shared_ptr<AssetBundle> Make(std::shared_ptr<BundleArchive> archive);

    // The object's index record after checking the bundle is loaded and the type matches.
    const BundleEntry* Check(const std::string& name, AssetType type, std::string& error) const;
    std::shared_ptr<AssetObject> Cached(const std::string& name) const;
    // Keeps the first of two objects loaded at the same time, so every caller sees one object.
    std::shared_ptr<AssetObject> Remember(std::shared_ptr<AssetObject> object);
    // The bundle holding a sprite's texture: this one first, then the other loaded bundles.
    std::shared_ptr<AssetBundle> FindHolder(const std::string& name);
    std::shared_ptr<AssetObject> Load(const std::string& name, AssetType type, std::string& error);

    std::string m_name;
    std::shared_ptr<BundleArchive> m_archive;
    std::map<std::string, std::weak_ptr<AssetObject>, std::less<>> m_made;
};

}  // namespace engine
