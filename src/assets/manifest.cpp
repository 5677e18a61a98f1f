#include "assets/manifest.h"

#include <unordered_set>
#include <utility>

#include "assets/string_extensions.h"

namespace Strata {

void Manifest::Clear() {
    m_pathWithAssets.Clear();
    m_nameWithBundles.Clear();
    m_nameWithGroups.Clear();
    m_allAssetPaths.clear();
    m_assets.clear();
    m_bundles.clear();
    m_groups.clear();
    m_directories.clear();
    m_arena.Clear();
}

void Manifest::IndexAssets(std::span<const std::uint64_t> pathHashes) {
    m_pathWithAssets.Clear();
    m_pathWithAssets.Reserve(m_assets.size(), AssetKey());
    // Hash first, then insert with the slots fetched ahead: the inserts are random accesses into a
    // table larger than the cache.
    constexpr std::size_t kAhead = 16;
    // A record whose path id names no path (after SetAllAssetPaths) cannot be found by path.
    auto hasPath = [this](const AssetInfo& a) {
        return a.id >= 0 && static_cast<std::size_t>(a.id) < m_allAssetPaths.size();
    };
    std::vector<std::uint64_t> hashes(m_assets.size());
    for (std::size_t i = 0; i < m_assets.size(); ++i)
        if (hasPath(m_assets[i]))
            hashes[i] = pathHashes.empty() ? StringIndex::PathHash(m_allAssetPaths[m_assets[i].id])
                                           : pathHashes[m_assets[i].id];
    for (std::size_t i = 0; i < m_assets.size(); ++i) {
        if (i + kAhead < hashes.size()) m_pathWithAssets.Prefetch(hashes[i + kAhead]);
        if (!hasPath(m_assets[i])) continue;
        m_pathWithAssets.Assign(m_allAssetPaths[m_assets[i].id], hashes[i], static_cast<std::int32_t>(i),
                                AssetKey());
    }
}

const BundleInfo* Manifest::GetBundle(std::string_view bundleName) const {
    const auto position = m_nameWithBundles.Find(bundleName, BundleKey());
    return position == StringIndex::kNone ? nullptr : &m_bundles[position];
}

BundleInfo* Manifest::GetBundle(std::string_view bundleName) {
    return const_cast<BundleInfo*>(std::as_const(*this).GetBundle(bundleName));
}

const BundleInfo* Manifest::GetBundle(std::int32_t bundleId) const {
    if (bundleId < 0 || static_cast<std::size_t>(bundleId) >= m_bundles.size()) return nullptr;
    return &m_bundles[bundleId];
}

BundleInfo* Manifest::GetBundle(std::int32_t bundleId) {
    return const_cast<BundleInfo*>(std::as_const(*this).GetBundle(bundleId));
}

const AssetInfo* Manifest::GetAsset(std::string_view path) const {
    const auto position = m_pathWithAssets.Find(path, AssetKey());
    return position == StringIndex::kNone ? nullptr : &m_assets[position];
}

AssetInfo* Manifest::GetAsset(std::string_view path) {
    return const_cast<AssetInfo*>(std::as_const(*this).GetAsset(path));
}

std::vector<const BundleInfo*> Manifest::GetDependencies(const BundleInfo& bundle) const {
    std::vector<const BundleInfo*> dependencies;
    dependencies.reserve(bundle.deps.size());
    for (const auto id : bundle.deps) dependencies.push_back(GetBundle(id));
    return dependencies;
}

std::vector<const BundleInfo*> Manifest::GetBundlesWithGroups(std::span<const std::string> groupNames) const {
    std::vector<const BundleInfo*> result;
    if (groupNames.empty()) {
        result.reserve(m_bundles.size());
        for (const auto& bundle : m_bundles) result.push_back(&bundle);
        return result;
    }
    std::unordered_set<const BundleInfo*> seen;
    for (const auto& groupName : groupNames) {
        const auto position = m_nameWithGroups.Find(groupName, GroupKey());
        if (position == StringIndex::kNone) continue;
        for (const auto id : m_groups[position].bundles) {
            const BundleInfo* bundle = GetBundle(id);
            if (bundle && seen.insert(bundle).second) result.push_back(bundle);
        }
    }
    return result;
}

std::vector<std::string> Manifest::AllAssetPaths() const {
    return {m_allAssetPaths.begin(), m_allAssetPaths.end()};
}

void Manifest::AddAsset(std::string_view path) {
    const std::string_view stored = m_arena.Store(path);
    const auto pathId = static_cast<std::int32_t>(m_allAssetPaths.size());
    m_assets.emplace_back(0, pathId);
    m_allAssetPaths.push_back(stored);
    m_pathWithAssets.Assign(stored, StringIndex::PathHash(stored),
                            static_cast<std::int32_t>(m_assets.size() - 1), AssetKey());
    if (onReadAsset) onReadAsset(stored);
}

void Manifest::SetAllAssetPaths(std::span<const std::string> paths) {
    m_allAssetPaths.clear();
    m_allAssetPaths.reserve(paths.size());
    for (const auto& path : paths) m_allAssetPaths.push_back(m_arena.Store(path));
    IndexAssets();
}

std::int32_t Manifest::AddBundle(BundleInfo bundle) {
    bundle.id = static_cast<std::int32_t>(m_bundles.size());
    m_nameWithBundles.Assign(bundle.name, StringIndex::Hash(bundle.name), bundle.id, BundleKey());
    m_bundles.push_back(std::move(bundle));
    return m_bundles.back().id;
}

bool Manifest::AddGroup(GroupInfo group) {
    const auto position = static_cast<std::int32_t>(m_groups.size());
    if (!m_nameWithGroups.Assign(group.name, StringIndex::Hash(group.name), position, GroupKey(), false))
        return false;
    m_groups.push_back(std::move(group));
    return true;
}

void Manifest::ReadVersion(std::string_view line) {
    version = StringExtensions::IntValue(line);
}

}  // namespace Strata
