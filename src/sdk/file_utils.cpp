/*
 * Resolves script file names to full paths and reads, copies, moves or deletes what they name.
 * FullPathForFilename tries the search folders in order and asks IsFileInSearchPath, which uses
 * InPersistent to choose between disk and package; GetDataFromFile builds on that lookup. The
 * single instance holds the folder list and the cache of hits, both used without a lock.
 */
#include "sdk/file_utils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "sdk/apk_reader.h"
#include "sdk/folder_path.h"

namespace Kvo {
namespace fs = std::filesystem;
namespace {

using engine::Application;

// An empty prefix matches nothing here, whereas starts_with alone would accept every path when a
// folder is unset.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.starts_with(prefix);
}

// Whether `path` lies inside the persistent data folder, judged by path components: a sibling folder
// whose name starts with the folder's name, or ".." climbing out, is outside.
// Gives the path normalised ("a/../b" is "b"), which is what the check judged.
std::optional<std::string> InPersistent(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // A relative path is resolved against the process's working directory, not the persistent
    // folder; Copy makes up for this with a second try.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    return PathInsideFolder(Application::persistentDataPath(), absolute.string(), true);
}

// Returns false so that callers can return it directly; the text is dropped when the caller passed
// no `error`.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool Fail(std::string* error, const std::string& path, const std::error_code& ec) {
    return Fail(error, path + ": " + ec.message());
}

}  // namespace

std::unique_ptr<FileUtils> FileUtils::s_instance;

FileUtils& FileUtils::Instance() {
    if (!s_instance) s_instance.reset(new FileUtils());
    return *s_instance;
}

// Added search folders and cached hits go too, and references from Instance() dangle afterwards.
void FileUtils::DestroyInstance() {
    s_instance.reset();
}

FileUtils::FileUtils()
    : m_searchPathArray{engine::FileLayer::Join(Application::dataPath(), "ResSource"),
                        Application::streamingAssetsPath()} {}

std::string FileUtils::FullPathForFilename(const std::string& path) {
    if (path.empty()) return "";
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Keys use forward slashes, so "a\b.lua" and "a/b.lua" share one entry. A hit is returned
    // without checking the file again until PurgeCachedEntries runs; misses are not stored, so a
    // file that appears later is found.
    if (auto it = m_cachedEntries.find(name); it != m_cachedEntries.end()) return it->second;
    const std::string& streaming = Application::streamingAssetsPath();
    if (name.starts_with('/') || (!streaming.empty() && name.find(streaming) != std::string::npos)) {
        if (!IsFileInSearchPath(name)) return "";
        m_cachedEntries.emplace(name, name);
        return name;
    }
    // The first match wins, so a folder added at the front overrides files of the same name in
    // later ones.
    for (const std::string& folder : m_searchPathArray) {
        std::string full = engine::FileLayer::Join(folder, name);
        if (IsFileInSearchPath(full)) {
            m_cachedEntries.emplace(name, full);
            return full;
        }
    }
    return "";
}

std::optional<std::string> FileUtils::GetDataFromFile(const std::string& path) {
    const std::string full = FullPathForFilename(path);
    if (full.empty()) return std::nullopt;
    if (StartsWith(full, Application::streamingAssetsPath()))
        return LuaFramework::ApkReader::Instance().ReadAll(full);
    std::string bytes;
    if (!engine::FileLayer::ReadAll(full, bytes)) return std::nullopt;
    return bytes;
}

bool FileUtils::IsDirectoryExists(const std::string& dirPath) const {
    std::error_code ec;
    return fs::is_directory(dirPath, ec);
}

// Only the chosen end is compared: adding B at the front of [A, B] gives [B, A, B], which moves B
// ahead in the lookup.
void FileUtils::AddSearchPath(const std::string& path, bool front) {
    if (front) {
        if (m_searchPathArray.empty() || m_searchPathArray.front() != path)
            m_searchPathArray.insert(m_searchPathArray.begin(), path);
    } else if (m_searchPathArray.empty() || m_searchPathArray.back() != path) {
        m_searchPathArray.push_back(path);
    }
}

// Refused arguments and a missing source leave `error` untouched; failures to open, read or write
// a file stream fill it.
bool FileUtils::Copy(const std::string& srcPath, const std::string& destPath, std::string* error) {
    if (srcPath.empty() || destPath.empty()) {
        engine::EngineLog::Error("Source path or destination path can not null when copy");
        return false;
    }
    if (srcPath == destPath) {
        engine::EngineLog::Error("Source path and destination path can not same when copy : " + srcPath);
        return false;
    }
    const std::string& persistent = Application::persistentDataPath();
    // A destination names a file inside the persistent folder, or a path below it; nothing else.
    std::optional<std::string> inside = InPersistent(destPath);
    // With "/data/app" as the persistent folder, "save/a.bin" is retried as
    // "/data/app/save/a.bin". A path that already starts with the folder's text, such as
    // "/data/app/../x" or "/data/app2/x", gets no retry, since prefixing would turn it into an
    // accepted nested path.
    if (!inside && !StartsWith(destPath, persistent)) inside = InPersistent(persistent + "/" + destPath);
    if (!inside) {
        engine::EngineLog::Error("Destination path must be inside persistentDataPath when copy : " +
                                 destPath);
        return false;
    }
    const std::string& dest = *inside;
    std::unique_ptr<std::istream> in;
    if (InPersistent(srcPath).has_value()) {
        std::error_code ec;
        if (!fs::is_regular_file(srcPath, ec)) {
            engine::EngineLog::Error("Source file not exists persistentDataPath : " + srcPath);
            return false;
        }
        in = std::make_unique<std::ifstream>(srcPath, std::ios::binary);
        if (!*in) return Fail(error, srcPath + ": cannot open the file");
    } else {
        in = LuaFramework::ApkReader::Instance().GetInputStream(srcPath);
        if (!in) return false;
    }
    // Opening truncates an existing file, so this comes after the source has opened; a missing
    // source leaves the old destination intact.
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, dest + ": cannot create the file");
    // The last short read sets the stream's fail state but still delivers bytes, hence the gcount
    // test: 20000 bytes are written as 8192, 8192 and 3616, then a read of 0 ends the loop.
    char block[kCopyBlock];
    while (out && (in->read(block, sizeof block) || in->gcount() > 0)) out.write(block, in->gcount());
    // Closing flushes buffered bytes, and a failure there shows only in the stream state tested
    // next.
    out.close();
    // Fail and end-of-file are the normal end of the source, so only bad() counts as a read error.
    // The partial file is removed lest it pass for a complete copy.
    if (in->bad() || !out) {
        std::error_code ec;
        fs::remove(dest, ec);
        return Fail(error, in->bad() ? srcPath + ": cannot read the file" : dest + ": cannot write the file");
    }
    return true;
}

// Cuts by length without comparing the prefix, and keeps the separator: with "/app/assets",
// "/app/assets/a.lua" gives "/a.lua".
std::string FileUtils::SubAndroidAssetsPath(const std::string& fullPath) const {
    const std::size_t n = Application::streamingAssetsPath().size();
    return fullPath.size() < n ? std::string() : fullPath.substr(n);
}

bool FileUtils::IsFileInSearchPath(const std::string& fullPath) const {
    if (InPersistent(fullPath).has_value()) {
        std::error_code ec;
        // A folder of that name, or a failed query, counts as not found.
        return fs::is_regular_file(fullPath, ec);
    }
    return LuaFramework::ApkReader::Instance().Contains(fullPath);
}

// Creates missing parents as well; a folder that already exists is a success.
bool FileUtils::CreateDirectory(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return ec ? Fail(error, path, ec) : true;
}

std::string FileUtils::GetWritablePath() const {
    return Application::persistentDataPath();
}

bool FileUtils::CleanDirectory(const std::string& dir, std::string* error) {
    std::error_code ec;
    // Children are collected first, so that nothing is deleted while the iterator is still walking
    // the folder.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        children.push_back(it->path());
    if (ec) return Fail(error, dir, ec);
    for (const fs::path& child : children) {
        // The first failure stops the loop, with earlier children already gone.
        fs::remove_all(child, ec);
        if (ec) return Fail(error, child.string(), ec);
    }
    return true;
}

bool FileUtils::DeleteDirectory(const std::string& dir, std::string* error) {
    std::error_code ec;
    // Needed because remove_all reports no error for a missing path and would also delete a plain
    // file.
    if (!fs::is_directory(dir, ec)) return Fail(error, dir + ": no such folder");
    fs::remove_all(dir, ec);
    return ec ? Fail(error, dir, ec) : true;
}

// Moves by renaming only, so a target on another file system fails instead of being copied.
bool FileUtils::Rename(const std::string& oldName, const std::string& newName, std::string* error) {
    std::error_code ec;
    fs::rename(oldName, newName, ec);
    return ec ? Fail(error, oldName + " -> " + newName + ": " + ec.message()) : true;
}

}  // namespace Kvo
