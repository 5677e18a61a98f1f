#include "assets/download_manifest_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "assets/versions.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The text before the first "_" of `name`, empty pieces skipped; `name` itself without a second piece.
std::string PlainName(const std::string& name) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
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
    return size ? static_cast<float>(static_cast<double>(download->downloadedBytes()) /
                                     static_cast<double>(size))
                : 0.0f;
}

void DownloadManifestFile::UpdateCheckVersion() {
    if (!download) return Finish(std::string("request == null with ") + LoadableStatusName(status));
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
    std::string mismatch = error.starts_with("download ") ? error : std::string();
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
    std::string error = target->Load(DownloadStagePath(name));
    m_loaded = error.empty();
    Finish(std::move(error));
}

std::string DownloadManifestFile::Override() {
    if (!m_loaded) return {};
    target->name = PlainName(name);
    const std::string versionPath = DownloadStagePath(versionName);
    if (std::string error = CopyOver(DownloadStagePath(name), Versions::GetDownloadDataPath(target->name));
        !error.empty()) {
        Logger::E("{0}", error);
        return error;
    }
    if (FileExists(versionPath)) {
        if (std::string error =
                CopyOver(versionPath, Versions::GetDownloadDataPath(Manifest::GetVersionFile(target->name)));
            !error.empty()) {
            Logger::E("{0}", error);
            return error;
        }
    }
    Versions::Override(target);
    return {};
}

}  // namespace Strata
