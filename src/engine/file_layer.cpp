/*
 * Serves file checks, reads and listings from disk or from a zip archive, depending on whether the
 * path contains the archive separator. Disk paths go straight to the standard library. Archive
 * paths are split in two, and the archive is opened once through libzip and kept in a shared map.
 * One mutex guards both the map and the handles in it, so archive reads from several threads run
 * one after another.
 */
#include "engine/file_layer.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;
namespace {

// Open archives are kept for the life of the process: the installed package is read again and again.
struct Archives {
    std::mutex mutex;
    // Keyed by the path text as given, so two spellings of one file are opened separately. A
    // libzip handle must not be used by two threads at once, so callers hold the mutex until they
    // are done reading.
    std::map<std::string, zip_t*> open;
    ~Archives() {
        for (auto& [path, archive] : open) zip_discard(archive);
    }
};

Archives& GetArchives() {
    static Archives archives;
    return archives;
}

// Caller holds the mutex.
zip_t* OpenArchive(Archives& a, const std::string& path, std::string* error) {
    if (auto it = a.open.find(path); it != a.open.end()) return it->second;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        if (error) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            *error = path + ": " + zip_error_strerror(&ze);
            zip_error_fini(&ze);
        }
        return nullptr;
    }
    // Only successful opens are kept, so a missing archive is tried again on the next call.
    a.open[path] = archive;
    return archive;
}

bool SplitArchivePath(const std::string& path, std::string& archive, std::string& entry) {
    // Splits at the first separator: "pkg.zip!/a/b.txt" gives "pkg.zip" and "a/b.txt".
    const size_t at = path.find(FileLayer::kArchiveSeparator);
    if (at == std::string::npos) return false;
    archive = path.substr(0, at);
    entry = path.substr(at + FileLayer::kArchiveSeparator.size());
    return true;
}

}  // namespace

bool FileLayer::IsInArchive(const std::string& path) {
    return path.find(kArchiveSeparator) != std::string::npos;
}

// Join("data/", "/a.txt") gives "data/a.txt". An empty first part returns the second unchanged,
// leading slash included; an empty second part leaves a trailing slash.
std::string FileLayer::Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    std::string out(a);
    while (!out.empty() && out.back() == '/') out.pop_back();
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    out += '/';
    out += b;
    return out;
}

bool FileLayer::Exists(const std::string& path) {
    std::string archive, entry;
    if (!SplitArchivePath(path, archive, entry)) {
        // With an error_code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    }
    Archives& a = GetArchives();
    std::lock_guard lock(a.mutex);
    zip_t* z = OpenArchive(a, archive, nullptr);
    return z && zip_name_locate(z, entry.c_str(), 0) >= 0;
}

bool FileLayer::ReadAll(const std::string& path, std::string& out, std::string* error) {
    std::string archive, entry;
    if (!SplitArchivePath(path, archive, entry)) {
        std::ifstream in(path, std::ios::binary);
        std::error_code ec;
        // On some platforms a directory opens as a stream without error, so it is ruled out
        // separately.
        if (!in || fs::is_directory(path, ec)) {
            if (error) *error = path + ": cannot open file";
            return false;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        out = std::move(buffer).str();
        return true;
    }
    Archives& a = GetArchives();
    std::lock_guard lock(a.mutex);
    zip_t* z = OpenArchive(a, archive, error);
    if (!z) return false;
    zip_stat_t st;
    zip_file_t* file = nullptr;
    if (zip_stat(z, entry.c_str(), 0, &st) != 0 || !(file = zip_fopen(z, entry.c_str(), 0))) {
        if (error) *error = path + ": no such entry in the archive";
        return false;
    }
    out.resize(st.size);
    const zip_int64_t got = st.size ? zip_fread(file, out.data(), st.size) : 0;
    zip_fclose(file);
    // A short or failed read is an error; out has already been resized by then, so its content
    // must not be used.
    if (got != static_cast<zip_int64_t>(st.size)) {
        if (error) *error = path + ": damaged archive entry";
        return false;
    }
    return true;
}

std::vector<std::string> FileLayer::ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::string archive, prefix;
    // The added slash turns "pkg.zip!/data" into the prefix "data/", which keeps "database.txt"
    // from matching, and "pkg.zip!" into an empty prefix for the archive's top level.
    if (!SplitArchivePath(folder + "/", archive, prefix)) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    } else {
        while (prefix.size() > 1 && prefix.ends_with("//")) prefix.pop_back();
        Archives& a = GetArchives();
        std::lock_guard lock(a.mutex);
        if (zip_t* z = OpenArchive(a, archive, nullptr)) {
            const zip_int64_t n = zip_get_num_entries(z, 0);
            for (zip_int64_t i = 0; i < n; ++i) {
                const std::string name = zip_get_name(z, i, 0);
                if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
                const std::string rest = name.substr(prefix.size());
                // With prefix "data/", "data/a.txt" is listed as "a.txt", while "data/sub/b.txt"
                // still has a slash and is left out.
                if (rest.find('/') == std::string::npos) names.push_back(rest);
            }
        }
    }
    // Directory iteration has no defined order, so sorting gives both sources the same one.
    std::sort(names.begin(), names.end());
    return names;
}

void FileLayer::CloseArchives() {
    Archives& a = GetArchives();
    std::lock_guard lock(a.mutex);
    for (auto& [path, archive] : a.open) zip_discard(archive);
    a.open.clear();
}

}  // namespace engine
