#pragma once
// File writes that survive a kill or a power loss at any moment: content goes to a temporary name, is
// flushed to the disk and renamed over the target, and the folder's entry is flushed too. A reader sees
// the old file or the new one, never a mix. Any thread.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

class DurableFile {
  public:
    // The temporary name a write of `path` uses; left behind only by a write that was cut off.
    static std::string TemporaryPath(const std::string& path) { return path + ".tmp"; }

    // Writes `content` to `path` as described above. False with `error` (naming the file and the errno)
    // when any step fails; the target is then unchanged and the temporary file removed.
    static bool Write(const std::string& path, std::string_view content, std::string& error);
    // Copies `from` over `to` the same way.
    static bool Copy(const std::string& from, const std::string& to, std::string& error);
    // Flushes `file` to the disk and closes it (also on failure). False with `error` naming `path`.
    static bool SyncAndClose(std::FILE* file, const std::string& path, std::string& error, int* errorNumber);
    // The same without the flush to the disk, for a file whose writer flushes it later (SyncFiles).
    static bool Close(std::FILE* file, const std::string& path, std::string& error, int* errorNumber);
    // Flushes written files to the disk, several at once on the shared worker pool (the caller's thread
    // takes part and waits for the rest). False with `error` naming a file that failed.
    static bool SyncFiles(const std::vector<std::string>& paths, std::string& error);
    // Renames `from` over `to` and, with `syncFolder`, flushes the folder entry (callers that rename many
    // files flush each folder once with SyncFolderOf). False with `error`.
    static bool Rename(const std::string& from, const std::string& to, std::string& error,
                       bool syncFolder = true);
    // Flushes the entries of the folder that holds `path`.
    static void SyncFolderOf(const std::string& path);
    // "{what} {path}: {strerror} (errno {n})".
    static std::string ErrnoText(const std::string& what, const std::string& path, int errorNumber);
};

}  // namespace Strata
