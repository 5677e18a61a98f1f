#include "assets/download_versions.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "assets/bundle_records.h"
#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "assets/versions.h"

namespace Strata {

namespace fs = std::filesystem;

std::optional<std::uint64_t> DownloadVersions::DefaultFreeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void DownloadVersions::Start() {
    Operation::Start();
    totalSize = 0;
    for (const auto& info : groups) totalSize += info.size;
    if (!CheckFreeSpace()) return;
    FetchFirst();
}

bool DownloadVersions::CheckFreeSpace() {
    if (groups.empty() || !FreeSpace) return true;
    std::uint64_t largest = 0;
    for (const auto& info : groups) largest = std::max(largest, info.size);
    const std::uint64_t needed = totalSize + largest;
    const auto free = FreeSpace(Versions::DownloadDataPath);
    if (!free || *free >= needed) return true;
    storageFull = true;
    neededSpace = needed;
    Finish(Logger::Format(
        "Not enough storage for the update: {0} needed, {1} free in {2}",
        {Utility::FormatBytes(needed), Utility::FormatBytes(*free), Versions::DownloadDataPath}));
    return false;
}

void DownloadVersions::FetchFirst() {
    if (groups.empty()) {
        download.reset();
        return MoveIntoPlace();
    }
    DownloadInfo staged = groups.front();
    staged.savePath = StagedPath(staged.savePath);
    download = Download::DownloadAsync(staged);
}

// Renames every arrived file, flushes each folder once, then records the files: a record never speaks for
// a rename that a power cut could still undo.
void DownloadVersions::MoveIntoPlace() {
    std::set<std::string> folders;
    std::size_t moved = 0;
    std::string error;
    for (; moved < m_arrived.size(); ++moved) {
        const DownloadInfo& info = m_arrived[moved];
        if (!DurableFile::Rename(StagedPath(info.savePath), info.savePath, error, false)) break;
        folders.insert(fs::path(info.savePath).parent_path().string());
    }
    for (const auto& folder : folders) DurableFile::SyncFolderOf(folder + "/.");
    for (std::size_t i = 0; i < moved; ++i)
        if (m_arrived[i].crc != 0)
            BundleRecords::AddFile(m_arrived[i].savePath, m_arrived[i].crc, m_arrived[i].size);
    m_arrived.clear();
    Finish(error);
}

void DownloadVersions::Update() {
    if (download && download->isDone()) {
        if (download->status() == DownloadStatus::Failed) {
            if (download->writeErrno() == ENOSPC) {
                storageFull = true;
                for (const auto& info : groups) neededSpace += info.size;
            }
            return Finish(download->error());
        }
        m_arrived.push_back(groups.front());
        m_arrived.back().size = download->size();
        groups.erase(groups.begin());
        lastDownloadedBytes += download->downloadedBytes();
        FetchFirst();
    }
    downloadedBytes = lastDownloadedBytes + (download ? download->downloadedBytes() : 0);
    if (!isDone() && totalSize)
        progress = static_cast<float>(static_cast<double>(downloadedBytes) / totalSize);
    if (updated) updated(*this);
}

}  // namespace Strata
