/*
 * Runs one update as an operation stepped once per frame. Start checks the free space, then either
 * opens a single transfer that UpdateOneByOne follows, or hands a copy of the list to
 * ParallelFetch, which UpdateParallel only polls. Both paths collect `m_arrived` and end in
 * MoveIntoPlace, where a worker runs StagedMove and Update waits for its `done` flag. A failed
 * transfer ends the operation before that step, so no rename has begun by then.
 */
#include "assets/download_versions.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "assets/bundle_records.h"
#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/parallel_fetch.h"
#include "assets/utility.h"
#include "assets/versions.h"
#include "engine/worker_pool.h"

namespace Strata {

namespace fs = std::filesystem;

std::optional<std::uint64_t> DownloadVersions::DefaultFreeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary processes, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. The cast comes first so that the product is computed in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

DownloadVersions::DownloadVersions() = default;

DownloadVersions::~DownloadVersions() {
    if (m_parallel) m_parallel->Stop();  // an abandoned operation starts nothing more
}

void DownloadVersions::Start() {
    Operation::Start();
    totalSize = 0;
    for (const auto& info : groups) totalSize += info.size;
    if (!CheckFreeSpace()) return;
    // The inner max keeps the upper bound at 1 or more, as std::clamp requires. With
    // ParallelDownloads 8 and MaxDownloads 5, five slots are used.
    const int slots = std::clamp(ParallelDownloads.load(), 1, std::max(1, Download::MaxDownloads.load()));
    if (slots == 1 || groups.empty()) return FetchFirst();
    // A copy, because `groups` must keep the final paths and its order: UpdateParallel uses the
    // indexes reported by the fetch to find entries in it.
    std::vector<DownloadInfo> staged(groups.begin(), groups.end());
    for (auto& info : staged) {
        info.savePath = StagedPath(info.savePath);
        info.keepAlive = true;
        info.syncLater = true;
    }
    m_parallel = std::make_shared<ParallelFetch>(std::move(staged), slots);
    m_parallel->Begin();
}

bool DownloadVersions::CheckFreeSpace() {
    if (groups.empty() || !FreeSpace) return true;
    std::uint64_t largest = 0;
    for (const auto& info : groups) largest = std::max(largest, info.size);
    // Files of 10, 30 and 20 bytes need 60 + 30 = 90.
    const std::uint64_t needed = totalSize + largest;
    const auto free = FreeSpace(Versions::DownloadDataPath);
    // When the file system gives no answer the update goes ahead; running out of room is then
    // noticed by Fail through ENOSPC.
    if (!free || *free >= needed) return true;
    storageFull = true;
    neededSpace = needed;
    Finish(Logger::Format(
        "Not enough storage for the update: {0} needed, {1} free in {2}",
        {Utility::FormatBytes(needed), Utility::FormatBytes(*free), Versions::DownloadDataPath}));
    return false;
}

// Called by Start and again after each finished file, so the end of the list is noticed here.
// Dropping `download` at that point keeps Report from adding the last file's bytes a second time.
void DownloadVersions::FetchFirst() {
    if (groups.empty()) {
        download.reset();
        return MoveIntoPlace();
    }
    DownloadInfo staged = groups.front();
    staged.savePath = StagedPath(staged.savePath);
    staged.syncLater = true;
    download = Download::DownloadAsync(staged);
}

// The arrived files on their way into place, shared with the worker that moves them.
struct StagedMove {
    // These entries carry the final paths; the staged name is derived from them wherever it is
    // needed.
    std::vector<DownloadInfo> files;
    std::string error;  // written before `done`
    std::atomic<bool> done{false};

    // Renames every file, flushes each folder once, then records the files: a record never speaks for a
    // rename that a power cut could still undo.
    void Run() {
        std::vector<std::string> staged;
        for (const auto& info : files) staged.push_back(DownloadVersions::StagedPath(info.savePath));
        // The transfers left their files to be flushed here, all at once.
        if (!DurableFile::SyncFiles(staged, error)) return done.store(true, std::memory_order_release);
        std::set<std::string> folders;
        std::size_t moved = 0;
        // `moved` outlives the loop as the number of files already in place. If the third of five
        // renames fails it stays 2, the first two files are still recorded, and `error` holds the
        // reason.
        for (; moved < files.size(); ++moved) {
            const DownloadInfo& info = files[moved];
            if (!DurableFile::Rename(DownloadVersions::StagedPath(info.savePath), info.savePath, error,
                                     false))
                break;
            folders.insert(fs::path(info.savePath).parent_path().string());
        }
        // SyncFolderOf flushes the parent of the path it is given, so "data/." makes it flush
        // "data" itself.
        for (const auto& folder : folders) DurableFile::SyncFolderOf(folder + "/.");
        for (std::size_t i = 0; i < moved; ++i)
            if (files[i].crc != 0) BundleRecords::AddFile(files[i].savePath, files[i].crc, files[i].size);
        // Pairs with the acquire load in UpdateMove: once that reads true, `error` is complete and
        // the worker writes nothing more here.
        done.store(true, std::memory_order_release);
    }
};

// Hands the arrived files to a worker; an empty list finishes at once.
void DownloadVersions::MoveIntoPlace() {
    if (m_arrived.empty()) return Finish();
    m_move = std::make_shared<StagedMove>();
    m_move->files = std::move(m_arrived);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_arrived.clear();
    // The lambda holds its own reference, so the move can run to its end even if this operation is
    // destroyed. If the pool refuses the job, it runs right here and blocks the frame until done.
    if (!engine::WorkerPool::Shared().Queue([move = m_move] { move->Run(); })) m_move->Run();
}

// True while the files are being moved; finishes the operation once they are.
bool DownloadVersions::UpdateMove() {
    if (!m_move) return false;
    if (!m_move->done.load(std::memory_order_acquire)) return true;
    Finish(m_move->error);
    m_move.reset();
    return false;
}

void DownloadVersions::Update() {
    // Repeating the last figure keeps `updated` being called each frame while the files are moved.
    if (UpdateMove() || isDone()) return Report(downloadedBytes);
    if (m_parallel)
        UpdateParallel();
    else
        UpdateOneByOne();
}

void DownloadVersions::UpdateOneByOne() {
    if (download && download->isDone()) {
        if (download->status() == DownloadStatus::Failed) {
            // The failed file is still at the front of `groups` and counts in full: with 10 and 30
            // bytes listed and the first failing, 40 are left.
            std::uint64_t left = 0;
            for (const auto& info : groups) left += info.size;
            return Fail(*download, left);
        }
        m_arrived.push_back(groups.front());
        // StagedMove records this size with the CRC, so the size the download reports replaces the
        // listed one.
        m_arrived.back().size = download->size();
        groups.pop_front();
        // Must come before FetchFirst, which replaces `download` and with it the count being
        // added.
        lastDownloadedBytes += download->downloadedBytes();
        FetchFirst();  // the next transfer starts in this same step
    }
    Report(lastDownloadedBytes + (download ? download->downloadedBytes() : 0));
}

void DownloadVersions::UpdateParallel() {
    const ParallelFetch::Figures figures = m_parallel->Look();
    if (figures.failed || figures.cleared) {
        m_parallel->Stop();
        std::uint64_t left = 0;
        // Files can arrive out of order, so they are ticked off by index: with sizes 10, 30 and 20
        // and only index 1 arrived, 30 bytes are left.
        std::vector<bool> arrived(groups.size(), false);
        for (const auto& [index, size] : m_parallel->Arrived()) arrived[index] = true;
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (!arrived[i]) left += groups[i].size;
        if (figures.failed) return Fail(*figures.failed, left);
        return Finish("User Cancel.");
    }
    if (figures.arrived == m_parallel->count() && !m_move) {
        for (const auto& [index, size] : m_parallel->Arrived()) {
            // Entries are moved out by index and `groups` is cleared after the loop; erasing them
            // one by one would shift the later indexes.
            m_arrived.push_back(std::move(groups[index]));
            m_arrived.back().size = size;
        }
        groups.clear();
        lastDownloadedBytes = figures.bytes;
        MoveIntoPlace();
    }
    Report(figures.bytes);
}

void DownloadVersions::Cancel() {
    // Slots are refilled from the workers without a frame step, so the fetch has to be told to
    // stop as well.
    if (m_parallel) m_parallel->Stop();
    Operation::Cancel();
}

void DownloadVersions::Fail(const Download& failed, std::uint64_t bytesLeft) {
    if (failed.writeErrno() == ENOSPC) {
        storageFull = true;
        neededSpace += bytesLeft;
    }
    Finish(failed.error());
}

// The figures of this frame; progress never goes back (a retried file starts over).
void DownloadVersions::Report(std::uint64_t bytes) {
    downloadedBytes = bytes;
    // The zero check avoids a division by zero. If a retry takes the bytes from 60 back to 40 of
    // 100, `downloadedBytes` drops but `progress` stays at 0.6.
    if (!isDone() && totalSize)
        progress = std::max(progress, static_cast<float>(static_cast<double>(downloadedBytes) / totalSize));
    if (updated) updated(*this);
}

}  // namespace Strata
