/*
 * Copies the built-in manifest and its version file to staging paths, checks one against the
 * other, and then makes either that manifest or a newer downloaded one active. OnLoad fetches the
 * version file, and OnUpdate moves from CheckVersion through Downloading to Loading, skipping the
 * copy when the staged manifest still matches. Each step reads the outcome of the last Fetch from
 * `request` and finishes with an error at the first failure. Override makes the final choice and
 * relies on the version file read during the load.
 */
#include "assets/builtin_manifest_file.h"

#include <filesystem>
#include <fstream>

#include "assets/content_signature.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

// "file://" + "/abs/path" or "file:///" + "C:/path" back to the local path.
std::string LocalPathOf(const std::string& url) {
    constexpr std::string_view kScheme = "file://";
    if (!url.starts_with(kScheme)) return url;
    std::string path = url.substr(kScheme.size());
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
    return path;
}

// With the error code, a path that cannot be examined counts as no file instead of throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// Reads and writes the whole file within the call, so `request` is already done on return and the
// next update step picks up its result. The old file is removed first, so a failed read cannot
// leave a stale copy that looks like the new one.
void BuiltinManifestFile::Fetch(const std::string& url, const std::string& savePath) {
    std::error_code ec;
    fs::remove(savePath, ec);
    Logger::I("Download {0} and save to {1}", url, savePath);
    request = Request{};
    std::string content;
    if (!engine::FileLayer::ReadAll(LocalPathOf(url), content, &request->error)) {
        request->isDone = true;
        return;
    }
    std::ofstream out(savePath, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // Tested after close(), so a failure to open, to write or to flush the last buffered bytes is
    // caught here.
    if (!out) request->error = savePath + ": cannot write file";
    request->progress = 1;
    request->isDone = true;
}

void BuiltinManifestFile::OnLoad() {
    ManifestFile::OnLoad();
    pathOrURL = Versions::GetPlayerDataURL(name);
    // Only the version file is fetched here; whether the manifest has to be copied is known once
    // UpdateCheckVersion has read it.
    Fetch(Versions::GetPlayerDataURL(Manifest::GetVersionFile(name)),
          BuiltinStagePath(Manifest::GetVersionFile(name)));
    status = LoadableStatus::CheckVersion;
}

// Runs one step per call: a status set inside a step takes effect at the next call.
void BuiltinManifestFile::OnUpdate() {
    switch (status) {
        case LoadableStatus::CheckVersion:
            UpdateCheckVersion();
            break;
        case LoadableStatus::Downloading:
            UpdateDownloading();
            break;
        case LoadableStatus::Loading:
            Finish();
            break;
        default:
            break;
    }
}

void BuiltinManifestFile::UpdateCheckVersion() {
    if (!request) return Finish(std::string("request == null with ") + LoadableStatusName(status));
    // The version file stands for the first fifth of the progress: a request at 0.5 shows as 0.1.
    progress = 0.2f * request->progress;
    if (!request->isDone) return;
    if (!request->error.empty()) return Finish(request->error);
    const std::string versionPath = BuiltinStagePath(Manifest::GetVersionFile(name));
    if (!FileExists(versionPath)) return Finish("version not exist.");
    ManifestVersionFile read;
    if (std::string error; !ManifestVersionFile::ReadChecked(versionPath, read, error))
        return Finish("Version file " + Versions::GetPlayerDataURL(Manifest::GetVersionFile(name)) +
                      " is not a version file: " + error);
    // Set only after ReadChecked accepted the file. UpdateDownloading dereferences it without a
    // test, and Override takes an empty one to mean that there is nothing to activate.
    versionFile = read;
    Logger::I("Read {0} with version {1} crc {2}", name, versionFile->version, versionFile->crc);
    request.reset();

    const std::string manifestPath = BuiltinStagePath(name);
    // Verify returns an empty text for a match. A manifest staged by an earlier load that still
    // matches is used again without a copy.
    if (FileExists(manifestPath) && versionFile->Verify(manifestPath).empty()) {
        Logger::I("Skip to download {0}, because nothing to update.", name);
        status = LoadableStatus::Loading;
        return;
    }
    std::error_code ec;
    fs::remove(manifestPath, ec);
    // The iOS build stores the built-in manifest under this name.
    if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) pathOrURL += ".png";
    Fetch(pathOrURL, manifestPath);
    status = LoadableStatus::Downloading;
}

void BuiltinManifestFile::UpdateDownloading() {
    if (!request) return Finish(std::string("request == nul with ") + LoadableStatusName(status));
    progress = request->progress + 0.2f;
    if (!request->isDone) return;
    if (!request->error.empty()) return Finish(request->error);
    request.reset();
    const std::string manifestPath = BuiltinStagePath(name);
    // The copy is checked against the version file read earlier. On a mismatch it is deleted and
    // the load ends with an error, which keeps Override from activating it.
    if (const std::string mismatch = versionFile->Verify(manifestPath); !mismatch.empty()) {
        std::error_code ec;
        fs::remove(manifestPath, ec);
        return Finish("Manifest " + pathOrURL + " does not match its version file " +
                      Versions::GetPlayerDataURL(Manifest::GetVersionFile(name)) + ": " + mismatch);
    }
    status = LoadableStatus::Loading;
}

std::string BuiltinManifestFile::Override() {
    // Only a load that succeeded has a staged manifest that matches its version file.
    if (!versionFile || !error.empty()) return {};
    ManifestVersionFile downloaded;
    std::string versionError;
    const bool hasDownloaded = ManifestVersionFile::ReadChecked(
        Versions::GetDownloadDataPath(Manifest::GetVersionFile(name)), downloaded, versionError);
    const std::string downloadedPath = Versions::GetDownloadDataPath(name);
    // An equal version with another crc counts as newer too: against a built-in version 5, a
    // downloaded 5 with a different crc qualifies and a downloaded 4 does not. The result matters
    // only together with hasDownloaded, as `downloaded` has no valid content otherwise.
    const bool newer = downloaded.version > versionFile->version ||
                       (downloaded.version == versionFile->version && downloaded.crc != versionFile->crc);
    std::map<std::string, std::string> digests;
    // SignedDownload stands last because it reads three more files and may log a warning; it runs
    // only for a download that passed the other checks. If any check fails, the staged built-in
    // manifest is loaded instead.
    const bool useDownloaded = hasDownloaded && newer && FileExists(downloadedPath) &&
                               downloaded.Verify(downloadedPath).empty() && SignedDownload(digests);
    // Read first and register after, so a manifest that breaks the format never becomes active.
    const std::string error = target->Load(useDownloaded ? downloadedPath : BuiltinStagePath(name));
    if (!error.empty()) {
        Logger::E("Failed to read manifest {0}: {1}", name, error);
        return error;
    }
    // Without a key SignedDownload returns true and leaves `digests` empty, so there is nothing to
    // add. With one, the digests are in place before Override makes the manifest active.
    if (useDownloaded && !Versions::PublicKey.empty()) Versions::AddSignedDigests(*target, digests);
    Versions::Override(target);
    return {};
}

// Signed content: the downloaded manifest counts only with its signature files beside it and good.
bool BuiltinManifestFile::SignedDownload(std::map<std::string, std::string>& digests) const {
    if (Versions::PublicKey.empty()) return true;
    std::string manifest, signature, hashes, error;
    engine::FileLayer::ReadAll(Versions::GetDownloadDataPath(name), manifest);
    engine::FileLayer::ReadAll(Versions::GetDownloadDataPath(ContentSignature::SignatureFile(name)),
                               signature);
    engine::FileLayer::ReadAll(Versions::GetDownloadDataPath(ContentSignature::HashesFile(name)), hashes);
    // Both must succeed: the signature over the manifest text, and the hashes file, whose entries
    // go to `digests` for Override. A false result does not fail the load, it only rules out the
    // download.
    if (ContentSignature::Verify(manifest, signature, Versions::PublicKey) &&
        ContentSignature::ReadHashes(hashes, Versions::PublicKey, digests, error))
        return true;
    engine::EngineLog::Warning("The downloaded manifest " + name +
                               " is not signed by the application's key; the built-in one is used");
    return false;
}

}  // namespace Strata
