// Versions: the active manifests, lookups across them, short names and bundle selection.
#include "assets/versions.h"

#include <algorithm>
#include <unordered_set>

#include "assets/logger.h"
#include "assets/manifest_file.h"
#include "assets/manifest_version_file.h"

namespace Strata {

// Keeps manifest->id equal to the index in Manifests. A manifest whose name is already active
// takes over the old one's id and slot, so the order of lookups does not change; a new name goes
// to the end. Both containers are updated together, because some lookups go by name and others
// through the list.
void Versions::Override(std::shared_ptr<Manifest> manifest) {
    if (const auto it = NameWithManifests.find(manifest->name); it != NameWithManifests.end()) {
        manifest->id = it->second->id;
        Manifests[manifest->id] = manifest;
        it->second = std::move(manifest);
        return;
    }
    manifest->id = static_cast<std::int32_t>(Manifests.size());
    Manifests.push_back(manifest);
    NameWithManifests.emplace(manifest->name, std::move(manifest));
}

// The result is a borrowed pointer: replacing this name through Override may drop the last
// reference to the manifest.
Manifest* Versions::GetManifest(std::string_view name) {
    const auto it = NameWithManifests.find(std::string(name));
    return it == NameWithManifests.end() ? nullptr : it->second.get();
}

std::string Versions::ManifestsVersion() {
    std::string text;
    for (const auto& manifest : Manifests) {
        if (!text.empty()) text += '.';
        text += std::to_string(manifest->version);
    }
    return text;
}

// Takes the path by value, since GetActualPath may replace a short name with the full path. The
// first manifest that has the asset answers.
const AssetInfo* Versions::GetAsset(std::string path) {
    GetActualPath(path);
    for (const auto& manifest : Manifests)
        if (const AssetInfo* asset = manifest->GetAsset(path)) return asset;
    return nullptr;
}

// Searches from the last manifest to the first and stops at the first hit. Both outputs are
// cleared beforehand, so nothing from an earlier call remains when false is returned. True means
// only that the asset was found: bundle can still be null, with no dependencies.
bool Versions::GetDependencies(std::string_view assetPath, const BundleInfo*& bundle,
                               std::vector<const BundleInfo*>& dependencies) {
    bundle = nullptr;
    dependencies.clear();
    for (auto it = Manifests.rbegin(); it != Manifests.rend(); ++it) {
        const AssetInfo* asset = (*it)->GetAsset(assetPath);
        if (!asset) continue;
        bundle = (*it)->GetBundle(asset->bundle);
        if (bundle) dependencies = (*it)->GetDependencies(*bundle);
        return true;
    }
    return false;
}

const BundleInfo* Versions::GetBundle(std::string_view bundleName) {
    for (const auto& manifest : Manifests)
        if (const BundleInfo* bundle = manifest->GetBundle(bundleName)) return bundle;
    return nullptr;
}

std::vector<std::string> Versions::GetAllAssetPaths() {
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    for (const auto& manifest : Manifests)
        for (std::string path : manifest->allAssetPaths())
            if (seen.insert(path).second) paths.push_back(std::move(path));
    return paths;
}

// Compares the active version with the version file in the download data folder. Testing for a
// contained name lets base_1a2b match the active manifest base. Without a match there is no active
// version to compare, so the name counts as changed.
bool Versions::IsChanged(const std::string& manifestName) {
    const auto file = ManifestVersionFile::Read(GetDownloadDataPath(Manifest::GetVersionFile(manifestName)));
    for (const auto& manifest : Manifests)
        if (manifestName.find(manifest->name) != std::string::npos) return manifest->version < file.version;
    return true;
}

// The error pointer may be null. It is written only for an empty path or an unset factory; a null
// result from the factory itself leaves the text as it was.
std::shared_ptr<Asset> Versions::CreateAsset(const std::string& path, engine::AssetType type,
                                             std::string* error) {
    if (path.empty()) {
        if (error) *error = "Argument error: path";
        return nullptr;
    }
    if (!FuncCreateAsset) {
        if (error)
            *error = "No asset factory: the first scene has no Startup component to initialise the registry";
        return nullptr;
    }
    return FuncCreateAsset(path, type);
}

std::shared_ptr<Scene> Versions::CreateScene(std::string path, bool additive, std::string* error) {
    if (path.empty()) {
        if (error) *error = "Argument error: path";
        return nullptr;
    }
    if (!FuncCreateScene) {
        if (error)
            *error = "No scene factory: the first scene has no Startup component to initialise the registry";
        return nullptr;
    }
    // The factory gets the full path even when the caller passed a registered short name.
    GetActualPath(path);
    return FuncCreateScene(path, additive);
}

std::shared_ptr<ManifestFile> Versions::CreateManifest(const std::string& name, bool builtin,
                                                       std::string* error) {
    if (name.empty()) {
        if (error) *error = "Argument error: name";
        return nullptr;
    }
    if (!FuncCreateManifest) {
        if (error)
            *error =
                "No manifest file factory: the first scene has no Startup component to initialise the "
                "registry";
        return nullptr;
    }
    // Lower case makes Base and base ask for the same file. The lambda takes unsigned char because
    // std::tolower is undefined for most negative values.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return FuncCreateManifest(lower, builtin);
}

// One lookup, in place: a path that is not a registered short name stays as it is.
void Versions::GetActualPath(std::string& path) {
    if (const auto it = NameWithPaths.find(path); it != NameWithPaths.end()) path = it->second;
}

std::string Versions::CustomLoadPath(std::string_view assetPath) {
    return customLoadPath ? customLoadPath(assetPath) : std::string();
}

// Registers the short name that customLoadPath gives for a path, for GetActualPath to resolve. The
// first path keeps the name: if Assets/a/icon.png and Assets/b/icon.png both give icon, the second
// is only logged. Reading the same path again is silent.
void Versions::OnReadAsset(std::string_view assetPath) {
    if (!customLoadPath) return;
    std::string shortName = customLoadPath(assetPath);
    if (shortName.empty()) return;
    const auto [it, added] = NameWithPaths.try_emplace(std::move(shortName), assetPath);
    if (!added && it->second != assetPath) Logger::W("{0} already exist {1}", it->first, it->second);
}

// Bundles are told apart by address, not name, so bundles of the same name in two manifests both
// stay. The pointers lead into the manifests, which must outlive the result.
std::vector<const BundleInfo*> Versions::GetBundlesWithGroups(
    std::span<const std::shared_ptr<Manifest>> manifests, std::span<const std::string> groupNames) {
    std::vector<const BundleInfo*> result;
    std::unordered_set<const BundleInfo*> present;
    for (const auto& manifest : manifests)
        for (const BundleInfo* bundle : manifest->GetBundlesWithGroups(groupNames))
            if (!IsPlayerAsset(bundle->name) && present.insert(bundle).second) result.push_back(bundle);
    return result;
}

std::vector<const BundleInfo*> Versions::GetBundlesWithAssets(
    std::span<const std::shared_ptr<Manifest>> manifests, std::span<const std::string> assetNames) {
    std::vector<const BundleInfo*> result;
    // No names means the whole content: the bundles of the given manifests, in their order.
    if (assetNames.empty()) {
        for (const auto& manifest : manifests)
            for (const auto& bundle : manifest->bundles()) result.push_back(&bundle);
        return result;
    }
    std::unordered_set<const BundleInfo*> present;
    for (const auto& manifest : manifests) {
        for (const auto& assetName : assetNames) {
            const AssetInfo* asset = manifest->GetAsset(assetName);
            if (!asset) break;
            const BundleInfo* bundle = manifest->GetBundle(asset->bundle);
            if (!bundle) continue;
            // The asset's bundle comes before its dependencies, and a pointer already present is
            // not added again: if two assets share bundle X, which depends on Y, the result is X,
            // Y.
            if (present.insert(bundle).second) result.push_back(bundle);
            for (const BundleInfo* dependency : manifest->GetDependencies(*bundle))
                if (dependency && !IsPlayerAsset(dependency->name) && present.insert(dependency).second)
                    result.push_back(dependency);
        }
    }
    return result;
}

}  // namespace Strata
