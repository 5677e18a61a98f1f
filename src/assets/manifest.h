#pragma once
// A manifest: every asset path of one set of packaged content, the bundle that holds each asset, every
// bundle with its CRC-32, size and dependencies, named groups of bundles, a content version and the
// application version the content was built for.
//
// Text form (one record per line; a section runs from its header to the next header):
//   [Version]      {version}
//   [AppVersion]   {appVersion}
//   [Directories]  {index},{directory}
//   [Paths]        {path id},{directory index or -1},{file name}
//   [Assets]       AssetInfo lines
//   [Bundles]      BundleInfo lines (a line's bundle id is its position in the section)
//   [Groups]       GroupInfo lines
//   [UseBinary]    True | False
// The reader accepts LF, CR LF and CR line ends and a UTF-8 byte-order mark, and skips empty lines and
// lines starting with "//" or "#".
//
// Paths live in the manifest's own arena: the views handed out stay valid until the
// next Load or the manifest's destruction. Works without a running engine (the content build uses it).
// Main thread, or one thread per manifest.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/manifest_records.h"
#include "assets/string_arena.h"
#include "assets/string_index.h"

namespace Strata {

// Outcome of Save and SaveVersion: the versioned name "{fileName}_{crc}", or an error.
struct SaveResult {
    std::string versionedName;
    std::string error;
    bool ok() const { return error.empty(); }
};

class Manifest {
  public:
    static constexpr std::string_view key_version = "[Version]";
    static constexpr std::string_view key_app_version = "[AppVersion]";
    static constexpr std::string_view key_groups = "[Groups]";
    static constexpr std::string_view key_paths = "[Paths]";
    static constexpr std::string_view key_directories = "[Directories]";
    static constexpr std::string_view key_bundles = "[Bundles]";
    static constexpr std::string_view key_assets = "[Assets]";
    static constexpr std::string_view key_use_binary = "[UseBinary]";
    static constexpr std::array<std::string_view, 8> all_keys = {key_version, key_app_version, key_groups,
                                                                 key_paths,   key_directories, key_bundles,
                                                                 key_assets,  key_use_binary};

    Manifest() = default;
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    std::string appVersion;
    // Called with the full path of every asset read (after a load succeeded) or added; may be empty.
    std::function<void(std::string_view path)> onReadAsset;
    bool useBinary = false;
    std::int32_t version = 0;
    std::string name;
    std::int32_t id = 0;  // position in the registry

    const std::vector<std::string_view>& allAssetPaths() const { return m_allAssetPaths; }
    const std::vector<std::string_view>& directories() const { return m_directories; }
    const std::vector<AssetInfo>& assets() const { return m_assets; }
    const std::vector<BundleInfo>& bundles() const { return m_bundles; }
    const std::vector<GroupInfo>& groups() const { return m_groups; }

    // Replaces the content with the manifest file at `path` (a disk path or an "ARCHIVE!/ENTRY" path).
    // A missing file is no error and leaves the manifest empty. On a line that breaks the format returns
    // the error (naming the file and line); the manifest then holds what was read before that line and
    // `onReadAsset` is not called.
    std::string Load(const std::string& path);

    // Writes the manifest file (the bundle pack first when `useBinary` is set), then the version file and
    // the versioned copies. The manifest itself is left as it was. Refuses names and paths that the text
    // form cannot carry (a "," or a line break).
    SaveResult Save(const std::string& path) const;
    // Writes `{path}.version` for the manifest file at `path` and the versioned copies beside it.
    SaveResult SaveVersion(const std::string& path) const;
    // Writes the bundle pack `{dir}/{GetBinary()}` from the bundle files in `dir`. Returns an error text,
    // empty on success.
    std::string Pack(const std::string& dir) const;

    // Lookups. Pointers stay valid until the manifest is loaded again or changed by an Add call.
    // The mutable forms serve the content build; a bundle's name is its lookup key and stays as it is.
    const BundleInfo* GetBundle(std::string_view bundleName) const;
    BundleInfo* GetBundle(std::string_view bundleName);
    const BundleInfo* GetBundle(std::int32_t bundleId) const;
    BundleInfo* GetBundle(std::int32_t bundleId);
    const AssetInfo* GetAsset(std::string_view path) const;
    AssetInfo* GetAsset(std::string_view path);
    // The records of `bundle.deps` in order; an id outside the bundle list gives a null slot.
    std::vector<const BundleInfo*> GetDependencies(const BundleInfo& bundle) const;
    // No names: every bundle in file order. Else the bundles of the named groups, each once, in
    // first-seen order; unknown groups and invalid ids are skipped.
    std::vector<const BundleInfo*> GetBundlesWithGroups(std::span<const std::string> groupNames) const;
    std::vector<std::string> AllAssetPaths() const;
    std::string GetBinary() const { return name + ".bin"; }
    static std::string GetVersionFile(std::string_view manifestName) {
        return std::string(manifestName) + ".version";
    }

    // Content build. AddAsset appends a path and its record (bundle 0) and calls onReadAsset.
    void AddAsset(std::string_view path);
    // Replaces the path list; lookups by path follow the new paths.
    void SetAllAssetPaths(std::span<const std::string> paths);
    // Appends a bundle with `id` = its position; a later bundle of the same name wins the name lookup.
    std::int32_t AddBundle(BundleInfo bundle);
    // Appends a group; false when a group of that name exists.
    bool AddGroup(GroupInfo group);

    void ReadVersion(std::string_view line);
    void ReadAppVersion(std::string_view line) { appVersion.assign(line); }

  private:
    friend class ManifestReader;
    void Clear();
    // Rebuilds the path index from the asset records in order (a later record of a path wins).
    // `pathHashes`, when given, holds StringIndex::PathHash of every path.
    void IndexAssets(std::span<const std::uint64_t> pathHashes = {});
    auto AssetKey() const {
        return [this](std::int32_t p) { return m_allAssetPaths[m_assets[p].id]; };
    }
    auto BundleKey() const {
        return [this](std::int32_t p) -> std::string_view { return m_bundles[p].name; };
    }
    auto GroupKey() const {
        return [this](std::int32_t p) -> std::string_view { return m_groups[p].name; };
    }

    StringArena m_arena;
    std::vector<std::string_view> m_allAssetPaths;
    std::vector<std::string_view> m_directories;
    StringIndex m_nameWithBundles;                         // bundle name -> position in m_bundles
    StringIndex m_nameWithGroups;                          // group name -> position in m_groups
    StringIndex m_pathWithAssets{&StringIndex::PathHash};  // asset path -> position in m_assets
    std::vector<AssetInfo> m_assets;
    std::vector<BundleInfo> m_bundles;
    std::vector<GroupInfo> m_groups;
};

}  // namespace Strata
