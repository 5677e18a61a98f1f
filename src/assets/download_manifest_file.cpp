/*
 * Brings a manifest up to date in a staging folder and installs it when asked. OnLoad checks the
 * name and fetches the version file; OnUpdate then runs one handler for each of the statuses
 * CheckVersion, Downloading and Loading. The version file decides whether the staged manifest can
 * be kept and what a newly fetched one must match. With a public key set, UpdateLoading also waits
 * for the signature files before the manifest is read. Override copies from staging only after
 * m_loaded is set, so a failed load leaves the installed files alone.
 */
#include "assets/download_manifest_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "assets/content_signature.h"
#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The error_code overload keeps a missing file or a failed removal from throwing; callers carry on
// in either case.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The text before the first "_" of `name`, empty pieces skipped; `name` itself without a second piece.
std::string PlainName(const std::string& name) {
    // For example "base_1a2b" splits into "base" and "1a2b" and gives "base", while "base_" has a
    // single piece and is returned unchanged.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        // After the last "_" find returns npos; min turns that into the end of the name, so the
        // last piece is cut there and start becomes size + 1, which ends the loop.
        const std::size_t end = std::min(name.find('_', start), name.size());
        if (end > start) pieces.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return pieces.size() > 1 ? pieces.front() : name;
}

// Copies `from` over `to` so that a kill leaves the old file or the new one; an error text when it fails.
std::string CopyOver(const std::string& from, const std::string& to) {
    std::string error;
    if (!DurableFile::Copy(from, to, error)) return "Failed to copy " + from + " to " + to + ": " + error;
    Logger::I("Copy {0} to {1}.", from, to);
    return {};
}

}  // namespace

void DownloadManifestFile::OnLoad() {
    ManifestFile::OnLoad();
    // The name comes from the server's answer and names files in the staging and data folders.
    if (!Utility::IsSafeRelativePath(name))
        return Finish("Refused manifest name '" + name +
                      "': it must be a relative path inside the data folders");
    pathOrURL = Versions::GetDownloadURL(name);
    versionName = Manifest::GetVersionFile(name);
    const std::string versionPath = DownloadStagePath(versionName);
    // Clears the version file of an earlier run, which would otherwise pass the existence test in
    // UpdateCheckVersion.
    RemoveFile(versionPath);
    download = Download::DownloadAsync(Versions::GetDownloadURL(versionName), versionPath);
    status = LoadableStatus::CheckVersion;
}

void DownloadManifestFile::OnUpdate() {
    switch (status) {
        case LoadableStatus::CheckVersion:
            UpdateCheckVersion();
            break;
        case LoadableStatus::Downloading:
            UpdateDownloading();
            break;
        case LoadableStatus::Loading:
            UpdateLoading();
            break;
        default:
            break;
    }
}

float DownloadManifestFile::DownloadShare() const {
    const std::uint64_t size = download->size();
    // The size is 0 until it is known, so the share stays 0 rather than dividing by it.
    return size ? static_cast<float>(static_cast<double>(download->downloadedBytes()) /
                                     static_cast<double>(size))
                : 0.0f;
}

void DownloadManifestFile::UpdateCheckVersion() {
    if (!download) return Finish(std::string("request == null with ") + LoadableStatusName(status));
    // The version file accounts for the first fifth of the progress: half of it fetched gives 0.1.
    progress = 0.2f * DownloadShare();
    if (!download->isDone()) return;
    if (const std::string error = download->error(); !error.empty()) return Finish(error);
    const std::string versionUrl = download->url();
    const std::string versionPath = DownloadStagePath(versionName);
    if (!FileExists(versionPath)) return Finish("version not exist.");
    ManifestVersionFile read;
    if (std::string error; !ManifestVersionFile::ReadChecked(versionPath, read, error)) {
        RemoveFile(versionPath);
        return Finish("Version file " + versionUrl + " is not a version file: " + error);
    }
    versionFile = read;
    Logger::I("Read {0} with version {1} crc {2}", name, versionFile->version, versionFile->crc);
    download.reset();

    const std::string manifestPath = DownloadStagePath(name);
    // An empty text from Verify means the staged manifest already fits the version file. The
    // second download is then skipped, and the next update goes straight to UpdateLoading,
    // signature check included.
    if (FileExists(manifestPath) && versionFile->Verify(manifestPath).empty()) {
        Logger::I("Skip to download {0}, because nothing to update.", name);
        status = LoadableStatus::Loading;
        return;
    }
    RemoveFile(manifestPath);
    // The version file states what the manifest must be: the download checks both and starts over from
    // byte 0 when the CRC does not match.
    download = Download::DownloadAsync(pathOrURL, manifestPath, {},
                                       static_cast<std::uint64_t>(versionFile->length), versionFile->crc);
    status = LoadableStatus::Downloading;
}

void DownloadManifestFile::UpdateDownloading() {
    if (!download) return Finish(std::string("request == nul with ") + LoadableStatusName(status));
    progress = DownloadShare() + 0.2f;
    if (!download->isDone()) return;
    const std::string error = download->error();
    download.reset();
    const std::string manifestPath = DownloadStagePath(name);
    // The download's own size and CRC checks name what arrived against what the version file states.
    const bool differs = error.starts_with("download size ") || error.starts_with("download crc ");
    // Three outcomes are sorted here. A size or CRC error from the download becomes the mismatch
    // text; a transfer without an error is verified once more on disk; any other error, such as a
    // lost connection, leaves the mismatch empty and ends the load further down with its own text.
    std::string mismatch = differs ? error : std::string();
    if (error.empty()) mismatch = versionFile->Verify(manifestPath);
    if (!mismatch.empty()) {
        RemoveFile(manifestPath);
        return Finish("Manifest " + pathOrURL + " does not match its version file " +
                      Versions::GetDownloadURL(versionName) + ": " + mismatch);
    }
    if (!error.empty()) return Finish(error);
    status = LoadableStatus::Loading;
}

void DownloadManifestFile::UpdateLoading() {
    // False means either that the signature files are still on their way or that the check has
    // failed and already called Finish. In both cases the manifest must not be read in this
    // update.
    if (!SignatureChecked()) return;
    std::string error = target->Load(DownloadStagePath(name));
    m_loaded = error.empty();
    // CheckSignature filled m_digests; they are registered only together with a manifest that
    // loaded.
    if (m_loaded && !Versions::PublicKey.empty()) Versions::AddSignedDigests(*target, m_digests);
    Finish(std::move(error));
}

// Spread over several updates: the first call requests both files and returns false, later calls
// poll until both are done, and then CheckSignature runs. A non-empty m_signatureFiles marks the
// requests as made, so they are not repeated. Without a key it returns true at once and fetches
// nothing.
bool DownloadManifestFile::SignatureChecked() {
    if (Versions::PublicKey.empty() || m_signatureChecked) return true;
    if (m_signatureFiles.empty()) {
        for (const std::string& file :
             {ContentSignature::SignatureFile(name), ContentSignature::HashesFile(name)}) {
            RemoveFile(DownloadStagePath(file));
            m_signatureFiles.push_back(
                Download::DownloadAsync(Versions::GetDownloadURL(file), DownloadStagePath(file)));
        }
        return false;
    }
    for (const auto& file : m_signatureFiles)
        if (!file->isDone()) return false;
    const std::string error = CheckSignature();
    m_signatureFiles.clear();
    if (!error.empty()) {
        Finish(error);
        return false;
    }
    m_signatureChecked = true;
    return true;
}

// Returns an empty text when the manifest is accepted, else the reason for refusing it. Both
// downloads must have succeeded, then the signature must match the bytes of the staged manifest,
// and last the hashes file must pass its own check, which fills m_digests.
std::string DownloadManifestFile::CheckSignature() {
    for (const auto& file : m_signatureFiles)
        if (file->status() != DownloadStatus::Success)
            return "Manifest " + pathOrURL + " is refused: its signature file " + file->url() +
                   " cannot be fetched: " + file->error();
    std::string manifest, signature, hashes;
    engine::FileLayer::ReadAll(DownloadStagePath(name), manifest);
    engine::FileLayer::ReadAll(DownloadStagePath(ContentSignature::SignatureFile(name)), signature);
    engine::FileLayer::ReadAll(DownloadStagePath(ContentSignature::HashesFile(name)), hashes);
    if (!ContentSignature::Verify(manifest, signature, Versions::PublicKey))
        return "Manifest " + pathOrURL + " is refused: it is not signed by the application's key";
    std::string error;
    if (!ContentSignature::ReadHashes(hashes, Versions::PublicKey, m_digests, error))
        return "Manifest " + pathOrURL +
               " is refused: " + Versions::GetDownloadURL(ContentSignature::HashesFile(name)) + ": " + error;
    return {};
}

// The files go in this order, each whole: the signature files, the manifest, the version file. A start
// after a kill in between finds the version file disagreeing with the manifest (or the signature with
// it) and takes the built-in manifest until the next update completes.
std::string DownloadManifestFile::Override() {
    if (!m_loaded) return {};
    target->name = PlainName(name);
    std::vector<std::string> files;
    if (!Versions::PublicKey.empty())
        files = {ContentSignature::SignatureFile(name), ContentSignature::HashesFile(name)};
    files.push_back(name);
    if (FileExists(DownloadStagePath(versionName))) files.push_back(versionName);
    for (const std::string& file : files) {
        // The part after the requested name is kept as a suffix, so each entry of the list must
        // begin with that name. With the name "base_1a2b", the file "base_1a2b.version" is stored
        // as "base.version".
        const std::string to = Versions::GetDownloadDataPath(target->name + file.substr(name.size()));
        if (std::string error = CopyOver(DownloadStagePath(file), to); !error.empty()) {
            Logger::E("{0}", error);
            return error;
        }
    }
    Versions::Override(target);
    return {};
}

}  // namespace Strata
