#pragma once
// Downloads a list of files into the download data folder: by default one after another, the next one
// started in the frame step that sees the previous one done; with ParallelDownloads above 1 (the content's
// "parallelDownloads", at most Download::MaxDownloads) that many at once, a finished transfer's slot
// refilled from the download worker without waiting for a frame. The first failed file (after its
// retries) ends the operation with that download's error; the transfers still running are then cancelled
// and nothing more is fetched. Files are fetched to "{savePath}.new" and moved into place, in list
// order, only once all of them have arrived, so a failed or cut-off update leaves the active content as
// it was; each file moved into place is recorded with its CRC (BundleRecords). The moving runs on a
// worker; the operation finishes in the frame step that sees it done.
//
// Before the first transfer the free space of the data folder's file system is compared with what the
// update needs (every file, plus the temporary copy of the largest while it replaces an older one); when
// it does not fit, or a write fails for want of space, the operation fails with `storageFull` set and
// `neededSpace` the bytes it lacks room for. Nothing is deleted then. Main thread only; the transfers run
// on download workers.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/download.h"
#include "assets/download_info.h"
#include "assets/operation.h"

namespace Strata {

class ParallelFetch;
struct StagedMove;

class DownloadVersions : public Operation {
  public:
    std::deque<DownloadInfo> groups;                 // still to fetch; the first is in flight (one at a time)
    Download::Ptr download;                          // the transfer in flight (one at a time)
    std::uint64_t lastDownloadedBytes = 0;           // bytes of the finished files
    std::function<void(DownloadVersions&)> updated;  // called every frame while processing
    std::uint64_t totalSize = 0;
    std::uint64_t downloadedBytes = 0;
    bool storageFull = false;       // failed for want of space
    std::uint64_t neededSpace = 0;  // with storageFull: bytes the rest of the update needs

    // Files in flight at once for the operations started from now on; 1 = one after another. Set from
    // the content's settings at start-up; clamped to 1..Download::MaxDownloads.
    static inline std::atomic<int> ParallelDownloads{1};

    // Free bytes of the file system that holds a path (statvfs); none when it cannot be asked.
    static std::optional<std::uint64_t> DefaultFreeSpace(const std::string& path);
    // The query the operation uses; replaceable (tests).
    static inline std::function<std::optional<std::uint64_t>(const std::string& path)> FreeSpace =
        DefaultFreeSpace;

    DownloadVersions();
    ~DownloadVersions() override;

    void Start() override;
    void Update() override;
    // Also stops the parallel fetch: the transfers in flight are cancelled and no more start.
    void Cancel() override;
    std::string_view typeName() const override { return "DownloadVersions"; }

    // Where a file of the list waits until every file has arrived.
    static std::string StagedPath(const std::string& savePath) { return savePath + ".new"; }

  private:
    void FetchFirst();
    bool CheckFreeSpace();
    void UpdateOneByOne();
    void UpdateParallel();
    bool UpdateMove();
    void Fail(const Download& failed, std::uint64_t bytesLeft);
    void Report(std::uint64_t bytes);
    void MoveIntoPlace();

    std::vector<DownloadInfo> m_arrived;  // fetched to their staged paths, in list order
    std::shared_ptr<ParallelFetch> m_parallel;
    std::shared_ptr<StagedMove> m_move;  // the arrived files being moved into place
};

}  // namespace Strata
