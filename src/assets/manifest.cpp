/*
 * Keeps a manifest's assets, bundles and groups in flat arrays and finds them through string
 * indexes that yield array positions. An asset lookup takes two steps: m_pathWithAssets turns the
 * path into a path id, and m_assetOfPath turns that id into a position in m_assets. Path text
 * lives in m_text and may be split into directory and name. The Add methods extend arrays and
 * indexes together, while IndexAssets() rebuilds the path index as a whole, so positions and ids
 * have to stay in step.
 */
#include "assets/manifest.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "assets/string_extensions.h"

namespace Strata {

namespace {

// Releases the memory too: a manifest is loaded again when its content changes, usually larger.
template <class T>
void Release(std::vector<T>& v) {
    // clear() would keep the capacity; the swap hands the old buffer to a temporary that frees it
    // at the end of this statement.
    std::vector<T>().swap(v);
}

}  // namespace

// Pointers handed out earlier by GetBundle() and GetAsset(), and views into the path text, are
// invalid afterwards.
void Manifest::Clear() {
    m_pathWithAssets.Clear();
    m_nameWithBundles.Clear();
    m_nameWithGroups.Clear();
    Release(m_paths);
    Release(m_assetOfPath);
    Release(m_assets);
    Release(m_bundles);
    Release(m_groups);
    Release(m_directories);
    m_text.Clear();
}

bool Manifest::PathKey::operator==(std::string_view path) const {
    if (directory.empty()) return name == path;
    // Compares without joining the parts: directory "A/b" and name "c" match "A/b/c" because 3 + 1
    // + 1 is 5 and the slash is at 3. The size test comes first and keeps the slash lookup in
    // range.
    return path.size() == directory.size() + 1 + name.size() && path[directory.size()] == '/' &&
           path.starts_with(directory) && path.ends_with(name);
}

void Manifest::AppendAssetPath(std::int32_t pathId, std::string& out) const {
    const PathKey key = KeyOfPath(pathId);
    if (!key.directory.empty()) out.append(key.directory).push_back('/');
    out.append(key.name);
}

std::string Manifest::AssetPath(std::size_t pathId) const {
    std::string path;
    AppendAssetPath(static_cast<std::int32_t>(pathId), path);
    return path;
}

// Expects either no tags or one for each path, in path order. The record table is filled before
// the index, since the index leaves out paths that have no record.
void Manifest::IndexAssets(std::span<const std::uint32_t> pathTags) {
    m_pathWithAssets.Clear();
    m_assetOfPath.assign(m_paths.size(), StringIndex::kNone);
    // A record whose path id names no path (after SetAllAssetPaths) cannot be found by path.
    for (std::size_t i = 0; i < m_assets.size(); ++i)
        if (m_assets[i].id >= 0 && static_cast<std::size_t>(m_assets[i].id) < m_paths.size())
            m_assetOfPath[m_assets[i].id] = static_cast<std::int32_t>(i);
    // Declared outside the branch because pathTags may point into it until the index is built.
    std::vector<std::uint32_t> computed;
    if (pathTags.empty()) {
        computed.resize(m_paths.size());
        for (std::size_t i = 0; i < m_paths.size(); ++i)
            computed[i] = StringIndex::Tag(StringIndex::PathHash(AssetPath(i)));
        pathTags = computed;
    }
    m_pathWithAssets.AssignAll(
        m_paths.size(), [&](std::size_t i) { return pathTags[i]; },
        [&](std::size_t i) {
            return m_assetOfPath[i] == StringIndex::kNone ? StringIndex::kNone : static_cast<std::int32_t>(i);
        },
        [&](std::int32_t p, std::int32_t q) { return SamePath(p, q); },
        // One path in two entries: the later record of either wins.
        [&](std::int32_t first, std::int32_t other) {
            // For example, if entry 2 holds record 5 and entry 7 spells the same path with record
            // 9, entry 2 ends up with 9.
            m_assetOfPath[first] = std::max(m_assetOfPath[first], m_assetOfPath[other]);
        });
}

// Two entries can spell one path in different parts ("A" + "b/c" and "A/b" + "c"): those are joined.
bool Manifest::SamePath(std::int32_t a, std::int32_t b) const {
    if (a == b) return true;
    const PathKey first = KeyOfPath(a);
    const PathKey second = KeyOfPath(b);
    // The same stored directory text means the names alone decide, which avoids building a joined
    // string.
    if (first.directory.data() == second.directory.data() &&
        first.directory.size() == second.directory.size())
        return first.name == second.name;
    return first == AssetPath(b);
}

const BundleInfo* Manifest::GetBundle(std::string_view bundleName) const {
    const auto position = m_nameWithBundles.Find(bundleName, BundleKey());
    // The pointer goes into the array, so it holds only until AddBundle() or Clear() changes that
    // array.
    return position == StringIndex::kNone ? nullptr : &m_bundles[position];
}

BundleInfo* Manifest::GetBundle(std::string_view bundleName) {
    // The const overload does the search; casting const away is valid because this object is not
    // const here.
    return const_cast<BundleInfo*>(std::as_const(*this).GetBundle(bundleName));
}

const BundleInfo* Manifest::GetBundle(std::int32_t bundleId) const {
    // With 3 bundles the ids 0 to 2 are valid, while -1 and 3 give null.
    if (bundleId < 0 || static_cast<std::size_t>(bundleId) >= m_bundles.size()) return nullptr;
    return &m_bundles[bundleId];
}

BundleInfo* Manifest::GetBundle(std::int32_t bundleId) {
    return const_cast<BundleInfo*>(std::as_const(*this).GetBundle(bundleId));
}

const AssetInfo* Manifest::GetAsset(std::string_view path) const {
    const auto pathId = m_pathWithAssets.Find(path, PathKeyOf());
    if (pathId == StringIndex::kNone) return nullptr;
    const auto position = m_assetOfPath[pathId];
    return position == StringIndex::kNone ? nullptr : &m_assets[position];
}

AssetInfo* Manifest::GetAsset(std::string_view path) {
    return const_cast<AssetInfo*>(std::as_const(*this).GetAsset(path));
}

std::vector<const BundleInfo*> Manifest::GetDependencies(const BundleInfo& bundle) const {
    std::vector<const BundleInfo*> dependencies;
    dependencies.reserve(bundle.deps.size());
    // Keeps one entry per dependency id, in order, so an id that names no bundle leaves a null the
    // caller has to expect.
    for (const auto id : bundle.deps) dependencies.push_back(GetBundle(id));
    return dependencies;
}

std::vector<const BundleInfo*> Manifest::GetBundlesWithGroups(std::span<const std::string> groupNames) const {
    std::vector<const BundleInfo*> result;
    // No group names means every bundle, not none.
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
            // A bundle in several groups is listed once, where it is first met: groups with ids 0,
            // 1 and 1, 2 give 0, 1, 2. Ids without a bundle are skipped.
            if (bundle && seen.insert(bundle).second) result.push_back(bundle);
        }
    }
    return result;
}

std::vector<std::string> Manifest::AllAssetPaths() const {
    const auto paths = allAssetPaths();
    // The strings are copies, so the result outlives a later Clear().
    return {paths.begin(), paths.end()};
}

void Manifest::AddAsset(std::string_view path) {
    // Both numbers are taken before the arrays grow, so they are the indexes of the entries added
    // below.
    const auto pathId = static_cast<std::int32_t>(m_paths.size());
    const auto position = static_cast<std::int32_t>(m_assets.size());
    m_paths.push_back({m_text.Append(path), -1});
    // `path` may have been a piece of the text that just moved.
    const std::string_view stored = m_text.View(m_paths.back().text);
    m_assets.emplace_back(0, pathId);
    // This table must gain one entry for each new path, or later path ids would read the wrong
    // record.
    m_assetOfPath.push_back(position);
    // A repeated path keeps its first index entry, which is pointed at the new record. Adding "a"
    // twice to an empty manifest gives path ids 0 and 1; the index still holds 0, but
    // m_assetOfPath[0] is now 1, so GetAsset() returns the second record.
    if (const auto first = m_pathWithAssets.Find(stored, PathKeyOf()); first != StringIndex::kNone)
        m_assetOfPath[first] = position;
    else
        m_pathWithAssets.Assign(stored, StringIndex::PathHash(stored), pathId, PathKeyOf());
    if (onReadAsset) onReadAsset(stored);
}

void Manifest::SetAllAssetPaths(std::span<const std::string> paths) {
    // Only the paths are replaced. The asset records keep their path ids, so id 3 now means the
    // fourth path given here, and the index has to be rebuilt.
    m_paths.clear();
    m_paths.reserve(paths.size());
    for (const auto& path : paths) m_paths.push_back({m_text.Append(path), -1});
    IndexAssets();
}

std::int32_t Manifest::AddBundle(BundleInfo bundle) {
    // Overwrites any id the caller set: lookups by id use it directly as the array position.
    bundle.id = static_cast<std::int32_t>(m_bundles.size());
    // Needs the name before the move below, which may leave it empty.
    m_nameWithBundles.Assign(bundle.name, StringIndex::Hash(bundle.name), bundle.id, BundleKey());
    m_bundles.push_back(std::move(bundle));
    return m_bundles.back().id;
}

bool Manifest::AddGroup(GroupInfo group) {
    const auto position = static_cast<std::int32_t>(m_groups.size());
    // A name already taken is refused and the first group stays. The array grows only on success,
    // so the indexed position matches the group pushed next.
    if (!m_nameWithGroups.Assign(group.name, StringIndex::Hash(group.name), position, GroupKey(), false))
        return false;
    m_groups.push_back(std::move(group));
    return true;
}

void Manifest::ReadVersion(std::string_view line) {
    version = StringExtensions::IntValue(line);
}

}  // namespace Strata
