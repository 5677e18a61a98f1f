#pragma once
// Zip archives: unpacking an in-memory archive into one stream (zipped HTTP answers) and file-level zip
// and unzip for tools. Entry names are UTF-8. All calls are static, run on the caller's thread and never
// throw: failures are logged with their fixed texts and end in false, 0 or the content read so far.
//
// Unpacking never writes outside the target folder: an entry whose name is absolute or climbs out with
// ".." is skipped with a logged error, the rest is unpacked and the call reports false.
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ResManager {

class ZipUtility {
  public:
    // Piece sizes of the copy loops.
    static constexpr std::size_t kUnzipPiece = 8192;

    // Reads `ZipByte` as a zip stream (local headers in archive order) and returns the content of every
    // named entry, one after another. At the first damage logs "ParseZipStream 解压失败" with the error
    // and returns what was read until then.
    static std::string ParseZipStream(std::string_view ZipByte);

    // Unpacks an in-memory archive like UnZipFile(stream, ...).
    static bool UnZipFileByte(std::string_view ZipByte, const std::string& dir,
                              const std::string& sysGuildstr = "", const std::string& password = "");
    // Unpacks the archive in `stream` (read from its start) into the folder of `dir`: `dir` itself when
    // it ends with "/", else the part up to its last "/". Each file lands at folder + entry name +
    // `sysGuildstr`; names ending in "/" become folders. Protected entries are opened with `password`.
    // An error logs "UnZipFileByte 解压失败" with its text, removes the file being written and returns
    // false; the files written before it stay.
    static bool UnZipFile(std::istream& stream, const std::string& dir, const std::string& sysGuildstr = "",
                          const std::string& password = "");
    // Unpacks the zip file `file` into `dir` (created if needed); logs "解压完成" at the end or
    // "解压出错：" with the error.
    static bool UnZipFile(const std::string& file, const std::string& dir);

    // Writes `outPath` holding the one file `filePath` (entry named by its file name, dated now) at
    // `compressLevel` 0 (stored) to 9. With `isDelete` the source is deleted afterwards. Returns the zip
    // file's length, or 0 after logging "压缩出错：" with the error.
    static std::int64_t ZipFile(const std::string& filePath, const std::string& outPath, bool isDelete,
                                int compressLevel);
    // The previous call for every source path to output path pair; true when every zip was written.
    static bool ZipFile(const std::map<std::string, std::string>& zipInfo, bool isDelete, int compressLevel);
    // One zip file holding every listed file, each entry named by its file name. Returns the zip file's
    // length, or 0 after logging "压缩出错：" with the error.
    static std::int64_t ZipFile(const std::vector<std::string>& fileNames, const std::string& outPath,
                                int compressLevel);
    // Zips every file under `sourceFilePath` (all subfolders) at level 9; entries are named by their path
    // relative to that folder. Returns the zip file's length, or 0 after logging the error.
    static std::int64_t CreateZipFiles(const std::string& sourceFilePath, const std::string& outPath);

    // Whether an entry name (back slashes already turned into "/") names something inside the folder
    // it is unpacked into: not absolute, no drive letter, and no ".." that climbs above the folder.
    static bool IsSafeEntryName(std::string_view name);
};

}  // namespace ResManager
