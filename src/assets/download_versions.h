#pragma once
// Downloads a list of files one after another (never in parallel) into the download data folder; the
// first failed file (after its retries) ends the operation with that download's error and the rest are
// not fetched. Files are fetched to "{savePath}.new" and moved into place only once all of them have
// arrived, so a failed or cut-off update leaves the active content as it was; each file moved into place is
// recorded with its CRC (BundleRecords).
//
// Before the first transfer the free space of the data folder's file system is compared with what the
// update needs (every file, plus the temporary copy of the largest while it replaces an older one); when
// it does not fit, or a write fails for want of space, the operation fails with `storageFull` set and
// `neededSpace` the bytes it lacks room for. Nothing is deleted then. Main thread only; the transfers run
// on download workers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/download.h"
#include "assets/download_info.h"
#include "assets/operation.h"

namespace Strata {

class DownloadVersions : public Operation {
  public:
    std::vector<DownloadInfo> groups;                // still to fetch; the first is in flight
    Download::Ptr download;                          // the transfer in flight
    std::uint64_t lastDownloadedBytes = 0;           // bytes of the finished files
    std::function<void(DownloadVersions&)> updated;  // called every frame while processing
    std::uint64_t totalSize = 0;
    std::uint64_t downloadedBytes = 0;
    bool storageFull = false;       // failed for want of space
    std::uint64_t neededSpace = 0;  // with storageFull: bytes the rest of the update needs

    // Free bytes of the file system that holds a path (statvfs); none when it cannot be asked.
    static std::optional<std::uint64_t> DefaultFreeSpace(const std::string& path);
    // The query the operation uses; replaceable (tests).
    static inline std::function<std::optional<std::uint64_t>(const std::string& path)> FreeSpace =
        DefaultFreeSpace;

    void Start() override;
    void Update() override;
    std::string_view typeName() const override { return "DownloadVersions"; }

    // Where a file of the list waits until every file has arrived.
    static std::string StagedPath(const std::string& savePath) { return savePath + ".new"; }

  private:
    void FetchFirst();
    bool CheckFreeSpace();
    void MoveIntoPlace();

    std::vector<DownloadInfo> m_arrived;  // fetched to their staged paths, in order
};

}  // namespace Strata
