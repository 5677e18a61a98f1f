#pragma once
// The scripts' file utilities: a lookup over an ordered list of search folders with a cache of resolved
// paths, reads that serve both files on disk and files inside the installed package (through
// LuaFramework::ApkReader), and plain folder and file operations in the writable data folder.
//
// Paths under the persistent data folder are disk files; every other full path names a package entry.
// An empty path stands for the scripts' nil. Missing files give "" or nothing; file-system failures
// return false with the reason in `error` for the caller to raise. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kvo {

class FileUtils {
  public:
    static constexpr std::size_t kCopyBlock = 8192;

    // The single instance, created on first use with the search folders data path + "/ResSource" and
    // then the streaming-assets folder.
    static FileUtils& Instance();
    // Drops the instance; the next Instance() starts again from the current application folders.
    static void DestroyInstance();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    const std::vector<std::string>& SearchPathArray() const { return m_searchPathArray; }

    // The full path of a file: rooted paths and streaming-assets paths as they are, relative paths
    // joined to the first search folder that holds them; "" when not found. Hits are cached.
    std::string FullPathForFilename(const std::string& path);
    // Contents of the file `FullPathForFilename` resolves, or nothing.
    std::optional<std::string> GetDataFromFile(const std::string& path);
    bool IsFileExists(const std::string& fileName) { return !FullPathForFilename(fileName).empty(); }
    bool IsDirectoryExists(const std::string& dirPath) const;
    // Adds a search folder first or last unless it already stands at that end.
    void AddSearchPath(const std::string& path, bool front);
    void PurgeCachedEntries() { m_cachedEntries.clear(); }
    // Copies one file (from disk under the persistent data folder, else from the package) to `destPath`,
    // which is put under the persistent data folder unless it lies inside it; the folder must exist.
    // "Inside" is judged by path components: a destination that climbs out with ".." or names a sibling
    // folder whose name starts with the persistent folder's is refused. Refusals (a missing path, equal
    // paths, a missing source, a destination outside) are logged and give false.
    bool Copy(const std::string& srcPath, const std::string& destPath, std::string* error = nullptr);
    // `fullPath` without as many leading characters as the streaming-assets path has ("" when shorter).
    std::string SubAndroidAssetsPath(const std::string& fullPath) const;
    // Inside the persistent data folder (by path components): whether the file exists on disk; otherwise
    // whether the package holds it.
    bool IsFileInSearchPath(const std::string& fullPath) const;
    bool CreateDirectory(const std::string& path, std::string* error = nullptr);
    std::string GetWritablePath() const;
    // Deletes everything inside `dir`, keeping `dir`.
    bool CleanDirectory(const std::string& dir, std::string* error = nullptr);
    // Deletes `dir` with everything inside it.
    bool DeleteDirectory(const std::string& dir, std::string* error = nullptr);
    // Moves a file, replacing one at `newName`.
    bool Rename(const std::string& oldName, const std::string& newName, std::string* error = nullptr);

  private:
    FileUtils();

    static std::unique_ptr<FileUtils> s_instance;
    std::unordered_map<std::string, std::string> m_cachedEntries;
    std::vector<std::string> m_searchPathArray;
};

}  // namespace Kvo
