#pragma once
// Downloads of single files from HTTP, HTTPS or FTP into local paths.
//
//   auto d = Download::DownloadAsync(url, savePath, [](Download& d) { ... }, size, crc);
//   // every frame the driver calls Download::UpdateDownloads(); callbacks arrive there
//
// Running downloads share a bounded pool of download workers; at most MaxDownloads run at once, the rest
// wait in request order, and a request made while fewer run starts at once. Bytes arrive in pieces of
// ReadBufferSize and go to the file through a buffer of WriteBufferSize; the CRC-32 is computed as they
// arrive (for a resumed file, over its first part once). A download can also be started from a worker
// (StartNow), for callers that keep their own number of files in flight and refill a slot the moment a
// transfer ends; the next frame step adopts it into the batch.
//
// The transfer writes "{savePath}.part"; the validator of the first response (ETag, else Last-Modified) is
// kept in "{savePath}.part.validator" once the partial file holds 64 KiB or an attempt ends short (a smaller
// file cut off by a kill starts over), and a resume sends it with If-Range one byte before the end of the
// partial file (without a validator it starts over). A range answer that does not continue the partial file
// rewrites it from byte 0. The result is checked against the expected size and CRC-32, flushed to the disk
// (unless the request leaves that to its caller: syncLater) and renamed to `savePath`, so `savePath` only
// ever holds a whole, checked file. A failed attempt is retried MaxRetryTimes times, 1000 ms apart; a failed
// write (full disk, I/O error) fails at once, removing its partial file. MaxBandwidth limits the total rate
// of all transfers.
//
// Threads: everything here is main-thread only, except StartNow, and what the worker shares with it, which is
// atomic (status and counters) or locked (error). `error` is set before the status becomes Failed. The
// download lists and Cache are main-thread only. A Download is shared: the batch, its callers and its worker
// each hold a reference, so it outlives ClearAllDownloads while its worker winds down.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/crc32.h"
#include "assets/download_info.h"

namespace Strata {

enum class DownloadStatus { Wait = 0, Progressing = 1, Success = 2, Failed = 3 };

class Download : public std::enable_shared_from_this<Download> {
  public:
    using Callback = std::function<void(Download&)>;
    using Ptr = std::shared_ptr<Download>;
    // Called on the download's worker once its status is final (Success or Failed), before the frame step
    // sees it; it must not block.
    using WorkerHook = std::function<void(Download&)>;

    static constexpr std::size_t ReadBufferSize = 4096;  // bytes per read
    static constexpr std::size_t WriteBufferSize = 256 * 1024;
    static constexpr int WorkerThreads =
        16;  // the download workers (MaxDownloads, and room for winding down)
    static inline std::atomic<int> MaxDownloads{10};
    static inline std::atomic<std::uint64_t> MaxBandwidth{0};  // bytes per second for all; 0 = no limit
    static inline std::atomic<int> MaxRetryTimes{3};
    // Credentials for ftp URLs; nothing in the system sets them. Set them before downloads start; they are
    // never logged.
    static inline std::string FtpUserID;
    static inline std::string FtpPassword;

    // Requests a download; the transfer starts at once while fewer than MaxDownloads run and none wait,
    // else in a later frame step. A URL already in the batch returns that download (with the warning
    // "Download url {0} already exist.") and adds `completed` to it.
    // Missing folders of `savePath` are created; a `savePath` with a ".." part fails the download.
    static Ptr DownloadAsync(const std::string& url, const std::string& savePath, Callback completed = {},
                             std::uint64_t size = 0, std::uint32_t crc = 0);
    static Ptr DownloadAsync(const DownloadInfo& info, Callback completed = {});
    // Any thread: starts a download at once, outside the queue and the MaxDownloads count (the caller keeps
    // its own, at most MaxDownloads), with `finished` called on its worker at the end. The next frame step
    // puts it into Progressing and Cache and reports it like any other. Null when ClearAllDownloads ran
    // since `generation` was read.
    static Ptr StartNow(const DownloadInfo& info, WorkerHook finished, std::uint64_t generation);
    // Counts the ClearAllDownloads calls; main thread.
    static std::uint64_t Generation();
    // The download workers' pool threads made so far.
    static int WorkerThreadCount();

    // The per-frame step: starts queued downloads, reports running ones, completes finished ones and
    // samples TotalBandwidth.
    static void UpdateDownloads();
    // Cancels every unfinished download ("User Cancel.") and forgets the batch.
    static void ClearAllDownloads();

    static bool Working() { return !Progressing().empty(); }
    static const std::deque<Ptr>& Prepared();
    static const std::vector<Ptr>& Progressing();
    static const std::unordered_map<std::string, Ptr>& Cache();
    static std::uint64_t TotalDownloadedBytes();
    static std::uint64_t TotalSize();
    // Bytes per second, for display; written by the sampler and by every worker when its second ends.
    static std::int64_t TotalBandwidth() { return s_totalBandwidth.load(std::memory_order_relaxed); }
    // Workers still alive (they end on their own after a cancel, at their next read).
    static int LiveWorkers() { return s_liveWorkers.load(); }

    // The request; `size` is filled in from the server's length when it was 0.
    DownloadInfo info() const;
    const std::string& url() const { return m_info.url; }
    const std::string& savePath() const { return m_info.savePath; }
    std::uint64_t size() const { return m_size.load(std::memory_order_relaxed); }
    std::uint32_t crc() const { return m_info.crc; }
    DownloadStatus status() const { return m_status.load(std::memory_order_acquire); }
    std::string error() const;
    std::uint64_t downloadedBytes() const { return m_downloadedBytes.load(std::memory_order_relaxed); }
    std::uint64_t bandWidth() const { return m_bandWidth.load(std::memory_order_relaxed); }
    int retryTimes() const { return m_retryTimes.load(); }
    bool isDone() const;
    bool keepWaiting() const { return !isDone(); }
    // The errno of a write that failed (ENOSPC, EIO, ...); 0 when none did.
    int writeErrno() const { return m_writeErrno.load(); }
    // Where the transfer of `savePath` writes, and where it keeps the first response's validator.
    static std::string PartialPath(const std::string& savePath) { return savePath + ".part"; }
    static std::string ValidatorPath(const std::string& savePath) { return savePath + ".part.validator"; }
    // downloadedBytes / size; 0 while the size is unknown.
    float progress() const;

    // Called every frame while the download runs (main thread).
    Callback updated;

    void Cancel();
    void Pause();
    void UnPause();
    void Retry();

    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    ~Download();

  private:
    explicit Download(const DownloadInfo& info);

    void Start();
    bool Claim();
    bool Prepare();
    bool Open();
    bool OpenPartial();
    void Work();
    bool Restarted();
    bool Attempt();
    bool Downloading(std::string& error);
    bool Request(bool& restart, std::string& error);
    bool Rewind();
    bool ReadToEnd(const char* data, std::size_t count);
    void UpdateBandwidth(std::int64_t& startTime);
    bool CloseWrite(std::string* error = nullptr);
    bool Commit(std::string& error);
    bool FailWrite(const std::string& error);
    void RemovePartial() const;
    void SaveValidator(const std::string& validator);
    void WriteValidator();
    void KeepValidator();
    bool CanRetry();
    void Complete();

    bool SetStatus(DownloadStatus from, DownloadStatus to);
    void Fail(const std::string& error);
    void SetError(std::string error);
    bool PathIsSafe() const;

    static std::atomic<std::int64_t> s_totalBandwidth;
    static std::atomic<int> s_liveWorkers;
    static std::atomic<int> s_progressingCount;  // Progressing().size(), for the workers' share of the limit

    const DownloadInfo m_info;
    std::atomic<std::uint64_t> m_size;
    std::atomic<DownloadStatus> m_status{DownloadStatus::Wait};
    std::atomic<std::uint64_t> m_downloadedBytes{0};
    std::atomic<std::uint64_t> m_bandWidth{0};
    std::atomic<int> m_retryTimes{0};
    mutable std::mutex m_errorMutex;
    std::string m_error;
    std::vector<Callback> m_completed;      // main thread
    WorkerHook m_finished;                  // set before the start
    std::FILE* m_writer = nullptr;          // owned by whichever thread runs the current attempt
    std::unique_ptr<char[]> m_writeBuffer;  // the writer's buffer; same owner
    CRC32 m_crc;                            // of the bytes in the partial file so far; same owner
    std::string m_validator;                // of the partial file; same owner as m_writer
    bool m_validatorSaved = false;          // m_validator is on disk; same owner
    std::atomic<int> m_writeErrno{0};
    std::string m_writeError;  // set by the worker before m_writeErrno

    // A worker is alive; a Start() asked for while it winds down is handed to it instead of racing it.
    std::mutex m_workerMutex;
    bool m_workerLive = false;
    bool m_restart = false;
};

}  // namespace Strata
