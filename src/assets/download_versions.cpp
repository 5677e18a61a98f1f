#include "assets/download_versions.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "assets/bundle_records.h"
#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/utility.h"
#include "assets/versions.h"

namespace Strata {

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

void DownloadVersions::MoveIntoPlace() {
    for (const auto& info : m_arrived) {
        std::string error;
        if (!DurableFile::Rename(StagedPath(info.savePath), info.savePath, error)) return Finish(error);
        if (info.crc != 0) BundleRecords::AddFile(info.savePath, info.crc, info.size);
    }
    m_arrived.clear();
    Finish();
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
