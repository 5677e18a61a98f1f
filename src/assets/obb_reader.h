#pragma once
// The Android expansion file: a zip archive next to the application. Its entries are named by full
// path, the expansion file path followed by "/" and the entry name, which is how the Lua file layer asks
// for them. The archive is opened and indexed once, when the reader is first used, and kept open.
// Main thread only.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct zip;

namespace LuaFramework {

class ObbReader {
  public:
    static constexpr std::size_t kCopyPiece = 81920;

    struct Entry {
        std::string name;
        std::int64_t index = 0;  // position in the archive
        std::uint64_t size = 0;  // uncompressed length
        bool isDirectory = false;
    };

    // The single reader, created (and the archive indexed) on first use.
    static ObbReader& Instance();
    // Drops the reader; the next Instance() asks for the expansion file path again.
    static void DestroyInstance();

    // The expansion file path, asked of the platform SDK (Device.GetObbPath) when the reader is created.
    // When the platform reports none: "main.obb" in the folder that holds the installed package
    // (engine::Application::dataPath()).
    static std::string ExpansionFilePath();

    ObbReader(const ObbReader&) = delete;
    ObbReader& operator=(const ObbReader&) = delete;

    // The path as the platform reports it, and the same with "/" separators.
    const std::string& ObbPath() const { return m_obbPath; }
    const std::string& AssetsPath() const { return m_assetsPath; }

    bool Contains(const std::string& pathOrName);
    // The whole uncompressed content, or nothing when there is no such entry or it cannot be read.
    std::optional<std::string> ReadAll(const std::string& pathOrName);
    // A stream of the entry's content, or nothing. A damaged entry sets badbit. Keeps the archive open
    // even when the reader is dropped meanwhile.
    std::unique_ptr<std::istream> GetInputStream(const std::string& pathOrName);
    std::optional<Entry> GetEntry(const std::string& pathOrName);
    // Entry name of a full path: the text after the expansion file path and its separator (cached).
    // Text that does not contain the expansion file path names no entry and gives "".
    std::string PathTransform(const std::string& pathOrName);
    // Copies a file entry to `dest` in pieces of kCopyPiece bytes, replacing an existing file. `dest`
    // is put under the persistent data folder unless it contains that folder's path, and must stay inside
    // it. False when the entry is missing or a folder, the destination is refused, or the copy fails
    // (no partial file is left).
    bool CopyFile(const std::string& srcName, const std::string& dest);

  private:
    ObbReader();
    std::optional<std::int64_t> IndexOf(const std::string& pathOrName);

    std::unordered_map<std::string, std::int64_t> m_nameIndex;
    std::unordered_map<std::string, std::string> m_pathCache;
    std::string m_assetsPath;
    std::string m_obbPath;
    std::shared_ptr<zip> m_zipFile;
};

}  // namespace LuaFramework
