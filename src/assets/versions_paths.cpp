// Versions: folders, URLs, bundle locations and initialisation.
#include <filesystem>

#include "assets/bundle_records.h"
#include "assets/bundled_asset.h"
#include "assets/bundled_scene.h"
#include "assets/content_signature.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/manifest_file.h"
#include "assets/operation.h"
#include "assets/player_settings.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/application.h"
#include "engine/engine_log.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

// Puts in exactly one '/' without looking at either side: "data" and "ui/a" give "data/ui/a",
// while an empty folder gives "/ui/a". The folder must therefore be set and carry no trailing
// slash.
std::string Joined(std::string_view folder, std::string_view file) {
    std::string path(folder);
    path += '/';
    path += file;
    return path;
}

}  // namespace

void Versions::SetPlayerAssets(std::vector<std::string> names) {
    // The set is built before `names` is moved away; the other order would fill it from an emptied
    // vector. Both members change only here, so the list and the lookup stay in step.
    s_playerAssetSet = {names.begin(), names.end()};
    s_playerAssets = std::move(names);
}

bool Versions::IsPlayerAsset(std::string_view bundleName) {
    return s_playerAssetSet.contains(std::string(bundleName));
}

std::string Versions::GetPlayerDataPath(std::string_view file) {
    return Joined(PlayerDataPath, file);
}

std::string Versions::GetPlayerDataURL(std::string_view file) {
    return LocalProtocol + GetPlayerDataPath(file);
}

std::string Versions::GetDownloadDataPath(std::string_view file) {
    return Joined(DownloadDataPath, file);
}

std::string Versions::GetDownloadDataSystemPath(std::string_view file) {
    // Unlike Joined, this uses the platform's own separator, and an absolute `file` would replace
    // the folder altogether, so `file` has to be relative.
    return (fs::path(DownloadDataPath) / fs::path(file)).string();
}

std::string Versions::GetDownloadURL(std::string_view file) {
    // The hook decides first; an empty answer means it has no opinion on this file, and the
    // default address is built.
    if (getDownloadURL) {
        std::string url = getDownloadURL(std::string(file));
        if (!url.empty()) return url;
    }
    // No separator is added after DownloadURL: with "host/" and "Windows", the file "a" becomes
    // "host/Windows/a".
    return DownloadURL + PlatformName + "/" + std::string(file);
}

std::string Versions::GetTemporaryPath(std::string_view file) {
    const std::string path = Joined(engine::Application::temporaryCachePath(), file);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // A failure is only logged and the path is still returned, so the caller meets the problem
    // when it writes the file.
    if (ec) engine::EngineLog::Error("Cannot create the folder of " + path + ": " + ec.message());
    return path;
}

bool Versions::CheckBundleName(std::string_view bundleName) {
    if (Utility::IsSafeRelativePath(bundleName)) return true;
    engine::EngineLog::Error("Refused bundle name '" + std::string(bundleName) +
                             "': it must be a relative path inside the data folders");
    return false;
}

std::string Versions::GetBundlePathOrURL(const BundleInfo& bundle) {
    // The cache is keyed by name alone and wins over every rule below. A bundle cached with its
    // server URL keeps it after a download until SetBundlePathOrURl overwrites the entry or the
    // cache is cleared.
    if (const auto it = BundleWithPathOrUrLs.find(bundle.name); it != BundleWithPathOrUrLs.end())
        return it->second;
    if (!CheckBundleName(bundle.name)) return {};
    std::string location;
    if (OfflineMode || IsPlayerAsset(bundle.name)) {
        location = GetPlayerDataPath(bundle.name);
    } else if (IsDownloaded(bundle)) {
        location = GetDownloadDataPath(bundle.name);
    } else {
        location = GetDownloadURL(bundle.name);
    }
    BundleWithPathOrUrLs[bundle.name] = location;
    return location;
}

void Versions::SetBundlePathOrURl(const std::string& bundleName, std::string url) {
    BundleWithPathOrUrLs[bundleName] = std::move(url);
}

bool Versions::IsDownloaded(const BundleInfo& bundle) {
    if (!CheckBundleName(bundle.name)) return false;
    // Built-in and offline bundles are settled before the disk is touched, so they need neither a
    // file in the download folder nor a record.
    if (OfflineMode || IsPlayerAsset(bundle.name)) return true;
    const std::string path = GetDownloadDataPath(bundle.name);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Covers a missing file, through `ec`, and a partly written one without reading any content.
    if (ec || size != bundle.size) return false;
    // An existing record decides alone: the content is not read again, and a record of another
    // version gives false without falling back to the CRC.
    if (const auto record = BundleRecords::Find(bundle.name))
        return record->crc == bundle.crc && record->size == bundle.size;
    // A file from before the records: checked once, then recorded.
    if (Utility::ComputeCRC32(path) != bundle.crc) return false;
    BundleRecords::Add(bundle.name, bundle.crc, bundle.size);
    return true;
}

namespace {

// A bundle "ui" with CRC 7 has the key "ui,7". AddSignedDigests and SignedDigestOf must build the
// key the same way, or no lookup would succeed.
std::string DigestKey(const BundleInfo& bundle) {
    return bundle.name + "," + std::to_string(bundle.crc);
}

}  // namespace

std::string Versions::SignedDigestOf(const BundleInfo& bundle) {
    if (PublicKey.empty()) return {};
    const auto it = SignedDigests.find(DigestKey(bundle));
    // The text contains spaces, so it can never equal a hex digest, and being non-empty it cannot
    // be mistaken for the unsigned case above.
    return it == SignedDigests.end() ? std::string("not in the signed list") : it->second;
}

void Versions::AddSignedDigests(const Manifest& manifest, const std::map<std::string, std::string>& digests) {
    for (const auto& bundle : manifest.bundles())
        if (const auto it = digests.find(bundle.name); it != digests.end())
            SignedDigests[DigestKey(bundle)] = it->second;
}

void Versions::ClearDownloadData() {
    std::error_code ec;
    fs::remove_all(DownloadDataPath, ec);
    if (ec) engine::EngineLog::Error("Cannot delete " + DownloadDataPath + ": " + ec.message());
    fs::create_directories(DownloadDataPath, ec);
    if (ec) engine::EngineLog::Error("Cannot create " + DownloadDataPath + ": " + ec.message());
    // Cached locations may name files that were just deleted, so both the cache and the records
    // are dropped, even when the deletion reported an error.
    BundleWithPathOrUrLs.clear();
    BundleRecords::Reset();
}

void Versions::InitializeOnLoad() {
    PlayerSettings settings = PlayerSettings::Load();
    SetPlayerAssets(std::move(settings.assets));
    if (!settings.publicKey.empty()) {
        // A key that does not read stays set, so nothing downloaded is taken unchecked.
        if (!ContentSignature::FromHex(settings.publicKey, PublicKey) ||
            PublicKey.size() != ContentSignature::kPublicKeyBytes) {
            engine::EngineLog::Error(
                "PlayerSettings: publicKey is not an Ed25519 key; downloads are refused");
            // Must not be empty: SignedDigestOf takes an empty key to mean unsigned content and
            // would stop asking for digests.
            PublicKey = "unusable";
        }
    }
    s_playerManifests = std::move(settings.manifests);
    DownloadVersions::ParallelDownloads = settings.parallelDownloads;
    // Only empty hooks are filled, so a program can install its own factories before
    // initialisation.
    if (!FuncCreateAsset) FuncCreateAsset = BundledAsset::Create;
    if (!FuncCreateScene) FuncCreateScene = BundledScene::Create;
    if (!FuncCreateManifest) FuncCreateManifest = ManifestFile::Create;

    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::IPhonePlayer:
            LocalProtocol = "file://";
            break;
        case engine::RuntimePlatform::WindowsPlayer:
            LocalProtocol = "file:///";
            break;
        default:
            LocalProtocol.clear();
            break;
    }
    if (PlatformName.empty()) PlatformName = Utility::GetPlatformName();
    if (PlayerDataPath.empty())
        PlayerDataPath = Joined(engine::Application::streamingAssetsPath(), Utility::buildPath);
    if (DownloadDataPath.empty())
        DownloadDataPath = Joined(engine::Application::persistentDataPath(), Utility::buildPath);
    std::error_code ec;
    fs::create_directories(DownloadDataPath, ec);
    if (ec) engine::EngineLog::Error("Cannot create " + DownloadDataPath + ": " + ec.message());
}

void Versions::Reset() {
    // Running work is dropped first, while the manifests, paths and hooks it may refer to are
    // still in place.
    Operation::ClearAll();
    Loadable::ClearAll();
    Download::ClearAllDownloads();
    Manifests.clear();
    NameWithManifests.clear();
    BundleWithPathOrUrLs.clear();
    BundleRecords::Reset();
    PublicKey.clear();
    SignedDigests.clear();
    NameWithPaths.clear();
    OfflineMode = false;
    getDownloadURL = nullptr;
    FuncCreateAsset = nullptr;
    FuncCreateScene = nullptr;
    FuncCreateManifest = nullptr;
    PlayerDataPath.clear();
    DownloadURL.clear();
    DownloadDataPath.clear();
    LocalProtocol.clear();
    PlatformName.clear();
    customLoadPath = nullptr;
    // Goes through the setter so that the list and its lookup set are emptied together.
    SetPlayerAssets({});
    s_playerManifests.clear();
}

}  // namespace Strata
