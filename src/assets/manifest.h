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
// A loaded manifest keeps of its file only the directory and file names, and each path as a directory
// index and a file name: full paths are made when asked for. Works without a running engine (the content
// build uses it). Main thread, or one thread per manifest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/manifest_records.h"
#include "assets/manifest_text.h"
#include "assets/string_index.h"

namespace Strata {

class Manifest;

// A read-only list of a manifest's paths or directories; each element is made when it is read, so an
// element of the path list is a std::string of its own.
template <class Value>
class ManifestList {
  public:
    using Get = Value (Manifest::*)(std::size_t) const;

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Value;

        iterator() = default;
        iterator(const ManifestList* list, std::size_t index) : m_list(list), m_index(index) {}
        Value operator*() const { return (*m_list)[m_index]; }
        iterator& operator++() {
            ++m_index;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

      private:
        const ManifestList* m_list = nullptr;
        std::size_t m_index = 0;
    };

    ManifestList(const Manifest& manifest, std::size_t count, Get get)
        : m_manifest(&manifest), m_count(count), m_get(get) {}
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Value operator[](std::size_t index) const { return (m_manifest->*m_get)(index); }
    Value front() const { return (*this)[0]; }
    Value back() const { return (*this)[m_count - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, m_count}; }

  private:
    const Manifest* m_manifest;
    std::size_t m_count;
    Get m_get;
};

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

    // The full asset paths; the position is the path id.
    ManifestList<std::string> allAssetPaths() const { return {*this, m_paths.size(), &Manifest::AssetPath}; }
    // The directory table of the file last read.
    ManifestList<std::string_view> directories() const {
        return {*this, m_directories.size(), &Manifest::Directory};
    }
    // Full path of path id `pathId` (< allAssetPaths().size()).
    std::string AssetPath(std::size_t pathId) const;
    std::string_view Directory(std::size_t index) const { return m_text.View(m_directories[index]); }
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

    // A path: a file name below a directory of the table, or a whole path (directory -1).
    struct PathEntry {
        ManifestText::Piece text;
        std::int32_t directory = -1;
    };
    // A path as its two parts, compared with a full path without joining them.
    struct PathKey {
        std::string_view directory;  // empty for a whole path: directory names are never empty
        std::string_view name;
        bool operator==(std::string_view path) const;
    };

    void Clear();
    PathKey KeyOfPath(std::int32_t pathId) const {
        const PathEntry& entry = m_paths[pathId];
        return {entry.directory < 0 ? std::string_view{} : m_text.View(m_directories[entry.directory]),
                m_text.View(entry.text)};
    }
    void AppendAssetPath(std::int32_t pathId, std::string& out) const;
    bool SamePath(std::int32_t pathIdA, std::int32_t pathIdB) const;
    // Rebuilds the path index from the asset records in order (a later record of a path wins, also when
    // two path entries spell the path).
    // `pathTags`, when given, holds StringIndex::Tag(StringIndex::PathHash()) of every path.
    void IndexAssets(std::span<const std::uint32_t> pathTags = {});
    auto PathKeyOf() const {
        return [this](std::int32_t pathId) { return KeyOfPath(pathId); };
    }
    auto BundleKey() const {
        return [this](std::int32_t p) -> std::string_view { return m_bundles[p].name; };
    }
    auto GroupKey() const {
        return [this](std::int32_t p) -> std::string_view { return m_groups[p].name; };
    }

    ManifestText m_text;
    std::vector<ManifestText::Piece> m_directories;
    std::vector<PathEntry> m_paths;
    StringIndex m_nameWithBundles;  // bundle name -> position in m_bundles
    StringIndex m_nameWithGroups;   // group name -> position in m_groups
    // Asset path -> the first path id of that text with an asset record; its record through m_assetOfPath.
    StringIndex m_pathWithAssets{&StringIndex::PathHash};
    std::vector<std::int32_t> m_assetOfPath;  // path id -> position in m_assets of its last record, or kNone
    std::vector<AssetInfo> m_assets;
    std::vector<BundleInfo> m_bundles;
    std::vector<GroupInfo> m_groups;
};

}  // namespace Strata
