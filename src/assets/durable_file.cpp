/*
 * Puts file data on the disk with C streams and POSIX calls, and turns failures into text with the
 * path and errno. Write flushes the temporary file before renaming it, so the target name never
 * points at unflushed content. SyncFiles, Rename and SyncFolderOf offer those steps separately for
 * callers with many files, who must keep the same order. The functions keep no state between
 * calls; the threads of one SyncFiles call share a SyncBatch.
 */
#include "assets/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/file_layer.h"
#include "engine/worker_pool.h"

namespace Strata {
namespace {

namespace fs = std::filesystem;

}  // namespace

void DurableFile::SyncFolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A plain name such as "a.bin" has an empty parent, which stands for the current folder. A
    // folder that cannot be opened is passed over without telling the caller.
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string DurableFile::ErrnoText(const std::string& what, const std::string& path, int errorNumber) {
    return what + " " + path + ": " + std::strerror(errorNumber) + " (errno " + std::to_string(errorNumber) +
           ")";
}

bool DurableFile::SyncAndClose(std::FILE* file, const std::string& path, std::string& error,
                               int* errorNumber) {
    // Holds the first errno, since fclose may overwrite it. The stream is closed on every path, so
    // the caller must not use `file` afterwards.
    int failure = 0;
    if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0) failure = errno;
    if (std::fclose(file) != 0 && !failure) failure = errno;
    if (!failure) return true;
    error = ErrnoText("Failed to write", path, failure);
    if (errorNumber) *errorNumber = failure;
    return false;
}

// sync_file_range with 0, 0 covers the whole file but only starts the writing and does not wait
// for it. Success here therefore does not mean the data would survive a power cut; SyncFiles is
// still needed.
bool DurableFile::Close(std::FILE* file, const std::string& path, std::string& error, int* errorNumber) {
    int failure = 0;
    if (std::fflush(file) != 0) failure = errno;
    // Starts writing the data to the disk now, so the later flush has little left to wait for.
    if (!failure) ::sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (std::fclose(file) != 0 && !failure) failure = errno;
    if (!failure) return true;
    error = ErrnoText("Failed to write", path, failure);
    if (errorNumber) *errorNumber = failure;
    return false;
}

namespace {

// Files flushed by several threads at once: the file system commits flushes that arrive together in one
// go, so a thousand small files take about as long as a few.
struct SyncBatch {
    explicit SyncBatch(std::vector<std::string> files) : paths(std::move(files)) {}
    const std::vector<std::string> paths;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    // Counts paths, not threads; guarded by `mutex` together with `error`.
    std::size_t finished = 0;
    std::string error;  // the first failure

    void Work() {
        // fetch_add gives each caller a different index. With three paths, 0 to 2 are handed out
        // and a thread that draws 3 or more leaves.
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY);
            const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
            // Read before close, which may change errno.
            const int failure = errno;
            if (fd >= 0) ::close(fd);
            std::lock_guard lock(mutex);
            if (!synced && error.empty())
                error = DurableFile::ErrnoText("Failed to write", paths[i], failure);
            // Failed files count too, otherwise the wait in SyncFiles would never end.
            if (++finished == paths.size()) allDone.notify_all();
        }
    }
};

constexpr int kSyncHelpers = 15;

}  // namespace

bool DurableFile::SyncFiles(const std::vector<std::string>& paths, std::string& error) {
    if (paths.empty()) return true;
    // Shared ownership, because a queued helper may start only after this function has returned;
    // it then finds no index left and drops its reference. The caller's own share is why 4 paths
    // ask for 3 helpers and a single path for none.
    auto batch = std::make_shared<SyncBatch>(paths);
    // Helpers that find no worker free never start; this thread then does their share.
    const int helpers = static_cast<int>(std::min<std::size_t>(kSyncHelpers, paths.size() - 1));
    for (int i = 0; i < helpers; ++i)
        if (!engine::WorkerPool::Shared().Queue([batch] { batch->Work(); })) break;
    batch->Work();
    std::unique_lock lock(batch->mutex);
    batch->allDone.wait(lock, [&] { return batch->finished == batch->paths.size(); });
    error = batch->error;
    return error.empty();
}

bool DurableFile::Rename(const std::string& from, const std::string& to, std::string& error,
                         bool syncFolder) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // Reads as "Failed to rename a.tmp to a: ..." once ErrnoText has added the target path.
        error = ErrnoText("Failed to rename " + from + " to", to, errno);
        return false;
    }
    if (syncFolder) SyncFolderOf(to);
    return true;
}

bool DurableFile::Write(const std::string& path, std::string_view content, std::string& error) {
    // The temporary file sits beside the target, so the rename stays within one file system and
    // can replace the target in one step.
    const std::string temporary = TemporaryPath(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = ErrnoText("Failed to create", temporary, errno);
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Saved now because SyncAndClose makes calls that can change errno.
    const int writeErrno = ok ? 0 : errno;
    // SyncAndClose stands first in the condition so that the file is closed even after a short
    // write.
    ok = SyncAndClose(file, temporary, error, nullptr) && ok;
    if (!ok && writeErrno) error = ErrnoText("Failed to write", temporary, writeErrno);
    if (ok && Rename(temporary, path, error)) return true;
    // The error_code overload does not throw, and `error` keeps the reason for the failure.
    std::error_code ec;
    fs::remove(temporary, ec);
    return false;
}

bool DurableFile::Copy(const std::string& from, const std::string& to, std::string& error) {
    std::string content;
    // The whole source is held in memory and read before the target is touched.
    if (!engine::FileLayer::ReadAll(from, content, &error)) return false;
    return Write(to, content, error);
}

}  // namespace Strata
