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
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/download_info.h"
#include "assets/manifest.h"
#include "engine/bundle_objects.h"

namespace Strata {

class Asset;
class ClearVersions;
class DownloadVersions;
class GetDownloadSize;
class InitializeVersions;
class ManifestFile;
class Scene;
class UnpackBinary;
class UpdateVersions;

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
    // The key that signs downloaded content (32 raw bytes, from PlayerSettings "publicKey"); empty when
    // the content is not signed. With a key, a downloaded manifest needs its signature and a downloaded
    // bundle the SHA-256 of the signed list (ContentSignature).
    static inline std::string PublicKey;
    // "{bundle name},{crc}" to hex SHA-256, from the signed lists of the manifests read so far (the CRC
    // keeps versions apart).
    static inline std::map<std::string, std::string> SignedDigests;
    // Takes the signed digests of `manifest`'s bundles from `digests` (bundle name to hex SHA-256).
    static void AddSignedDigests(const Manifest& manifest, const std::map<std::string, std::string>& digests);

    static inline std::function<std::string(const std::string& file)> getDownloadURL;
    static inline std::function<std::shared_ptr<Asset>(const std::string& path, engine::AssetType type)>
        FuncCreateAsset;
    static inline std::function<std::shared_ptr<Scene>(const std::string& path, bool additive)>
        FuncCreateScene;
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
    // The manifests PlayerSettings names for initialisation.
    static const std::vector<std::string>& PlayerManifests() { return s_playerManifests; }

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
    // Built in, offline, or downloaded: the file has the manifest's size and its record (BundleRecords)
    // the manifest's CRC. A file without a record is checked by CRC once and then recorded. False for a
    // refused name.
    static bool IsDownloaded(const BundleInfo& bundle);
    static void ClearDownloadData();
    // The digest a downloaded bundle must have: empty without a key; with one, the signed list's (a
    // name the list does not hold gets a digest no file has, so its download is refused).
    static std::string SignedDigestOf(const BundleInfo& bundle);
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
    // The factories (not loaded yet). Null with `error` naming "path" or "name" when it is empty.
    static std::shared_ptr<Asset> CreateAsset(const std::string& path, engine::AssetType type,
                                              std::string* error = nullptr);
    // A short name is replaced by its full path first.
    static std::shared_ptr<Scene> CreateScene(std::string path, bool additive, std::string* error = nullptr);
    // With the lower-cased name.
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

    // Entry points of the update pipeline. Each creates an operation, starts it and returns it; the
    // caller keeps the shared_ptr while it needs the result (the frame driver holds it while it runs).
    // InitializeOnLoad, then the built-in manifests of PlayerSettings loaded and activated.
    static std::shared_ptr<InitializeVersions> InitializeAsync();
    // The server's manifests of `manifests`, fetched but not activated (UpdateVersions::Override).
    static std::shared_ptr<UpdateVersions> UpdateAsync(std::span<const std::string> manifests);
    // What is missing of the bundles selected from the active manifests, by group or by asset.
    static std::shared_ptr<GetDownloadSize> GetDownloadSizeAsync(std::span<const std::string> groupNames);
    static std::shared_ptr<GetDownloadSize> GetDownloadSizeWithAssetsAsync(
        std::span<const std::string> assetNames);
    // The same, selected from the manifests `updateVersions` fetched, active or not.
    static std::shared_ptr<GetDownloadSize> GetDownloadSizeAsync(const UpdateVersions& updateVersions,
                                                                 std::span<const std::string> groups);
    static std::shared_ptr<GetDownloadSize> GetDownloadSizeAsyncWithAssetPaths(
        const UpdateVersions& updateVersions, std::span<const std::string> assetPaths);
    static std::shared_ptr<DownloadVersions> DownloadAsync(std::span<const DownloadInfo> groups);
    static std::shared_ptr<ClearVersions> ClearAsync();
    // `name` is the path of a bundle pack "{manifest}.bin".
    static std::shared_ptr<UnpackBinary> UnpackAsync(const std::string& name);

    // Back to the state of a fresh process (tests): also forgets every loadable, operation and download.
    static void Reset();

  private:
    static inline std::vector<std::string> s_playerAssets;
    static inline std::vector<std::string> s_playerManifests;
    static inline std::unordered_set<std::string> s_playerAssetSet;
};

}  // namespace Strata
