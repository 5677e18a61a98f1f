#pragma once
// The registry of the asset system: where built-in content lies (PlayerDataPath), where downloaded
// content is stored (DownloadDataPath), where the update server is (DownloadURL + PlatformName), which
// manifests are active, where each bundle is found, and which short names stand for which asset paths.
//
// Bundle names come from manifests, i.e. from outside: a name that is absolute or holds a ".." segment
// is never joined to a folder; it is refused with a logged error and the bundle counts as missing.
//
// Main thread only, except the paths, which workers read after initialisation.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/manifest.h"

namespace Strata {

class ManifestFile;

class Versions {
  public:
    static constexpr std::string_view APIVersion = "6.1.8";

    // Active manifests; a manifest's `id` is its position.
    static inline std::vector<std::shared_ptr<Manifest>> Manifests;
    static inline std::unordered_map<std::string, std::shared_ptr<Manifest>> NameWithManifests;
    static inline std::unordered_map<std::string, std::string> BundleWithPathOrUrLs;
    static inline std::unordered_map<std::string, std::string> NameWithPaths;
    // Every bundle counts as built in and update operations finish at once.
    static inline bool OfflineMode = false;

    static inline std::function<std::string(const std::string& file)> getDownloadURL;
    static inline std::function<std::shared_ptr<ManifestFile>(const std::string& name, bool builtin)>
        FuncCreateManifest;
    static inline std::string PlayerDataPath;
    static inline std::string DownloadURL;  // ends with "/"
    static inline std::string DownloadDataPath;
    static inline std::string LocalProtocol;
    static inline std::string PlatformName;
    // Maps an asset path to a short name, or to an empty text for none.
    static inline std::function<std::string(std::string_view assetPath)> customLoadPath;

    static const std::vector<std::string>& PlayerAssets() { return s_playerAssets; }
    static void SetPlayerAssets(std::vector<std::string> names);
    static bool IsPlayerAsset(std::string_view bundleName);

    // Paths and URLs.
    static std::string GetPlayerDataPath(std::string_view file);
    static std::string GetPlayerDataURL(std::string_view file);
    static std::string GetDownloadDataPath(std::string_view file);
    static std::string GetDownloadDataSystemPath(std::string_view file);
    static std::string GetDownloadURL(std::string_view file);
    // Path under the engine's temporary cache folder; its parent folder is created.
    static std::string GetTemporaryPath(std::string_view file);
    // The bundle's location, resolved once and cached: built-in folder, download folder or server URL.
    // Empty for a refused name.
    static std::string GetBundlePathOrURL(const BundleInfo& bundle);
    static void SetBundlePathOrURl(const std::string& bundleName, std::string url);
    // Built in, offline, or downloaded with exactly the recorded size. False for a refused name.
    static bool IsDownloaded(const BundleInfo& bundle);
    static void ClearDownloadData();
    // Logs and returns false for a bundle name that would leave the data folders.
    static bool CheckBundleName(std::string_view bundleName);

    // Registry.
    // Activates `manifest`: it takes the place and id of a registered manifest of the same name, or is
    // appended with the next id.
    static void Override(std::shared_ptr<Manifest> manifest);
    static Manifest* GetManifest(std::string_view name);
    static std::string ManifestsVersion();
    // The record of the first active manifest that has `path` (a short name is resolved first).
    static const AssetInfo* GetAsset(std::string path);
    // In the last active manifest that has `assetPath`: its bundle (null for an invalid id) and the
    // bundle's dependencies. False when no active manifest has the asset.
    static bool GetDependencies(std::string_view assetPath, const BundleInfo*& bundle,
                                std::vector<const BundleInfo*>& dependencies);
    static const BundleInfo* GetBundle(std::string_view bundleName);
    static std::vector<std::string> GetAllAssetPaths();
    // True when no active manifest's name is contained in `manifestName`, or when the first such one is
    // older than the downloaded version file of `manifestName`.
    static bool IsChanged(const std::string& manifestName);
    // The manifest file factory with the lower-cased name; null with `error` naming "name" when empty.
    static std::shared_ptr<ManifestFile> CreateManifest(const std::string& name, bool builtin,
                                                        std::string* error = nullptr);
    static void GetActualPath(std::string& path);
    static std::string CustomLoadPath(std::string_view assetPath);
    // The asset-path hook of every manifest the system reads: records the path's short name.
    static void OnReadAsset(std::string_view assetPath);

    // Bundle selection for the size queries (bundles of the given manifests, in order).
    static std::vector<const BundleInfo*> GetBundlesWithGroups(
        std::span<const std::shared_ptr<Manifest>> manifests, std::span<const std::string> groupNames);
    static std::vector<const BundleInfo*> GetBundlesWithAssets(
        std::span<const std::shared_ptr<Manifest>> manifests, std::span<const std::string> assetNames);

    // Initialisation: PlayerSettings, factories, protocol, platform name and folders (the download folder
    // is created). Values set before stay.
    static void InitializeOnLoad();

    // Back to the state of a fresh process (tests).
    static void Reset();

  private:
    static inline std::vector<std::string> s_playerAssets;
    static inline std::unordered_set<std::string> s_playerAssetSet;
};

}  // namespace Strata
