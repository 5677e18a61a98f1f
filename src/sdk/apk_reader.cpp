/*
 * Finds and reads packaged assets through one shared reader that indexes the package in its
 * constructor, from either a zip archive or a plain folder. A lookup turns the given path into an
 * "assets/..." key and finds the entry in that index; the read methods then open it by archive
 * position or by file path. An empty archive handle is what tells them that the package is a
 * folder. When an archive cannot be opened the index stays empty, so later lookups find nothing
 * instead of failing.
 */
#include "sdk/apk_reader.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/zip_entry_stream.h"

namespace LuaFramework {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kAssetsFolder = "assets/";

// A function-local static, so the holder is constructed on first use whatever the order of static
// initialisation elsewhere.
std::unique_ptr<ApkReader>& Slot() {
    static std::unique_ptr<ApkReader> instance;
    return instance;
}

std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace

ApkReader& ApkReader::Instance() {
    if (!Slot()) Slot().reset(new ApkReader());
    return *Slot();
}

void ApkReader::DestroyInstance() {
    Slot().reset();
}

ApkReader::ApkReader() : m_packagePath(engine::Application::dataPath()) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    // With an error code a missing path gives false instead of throwing, so a missing package
    // takes the archive branch and is logged there.
    if (fs::is_directory(m_packagePath, ec)) {
        IndexFolder();
    } else {
        IndexArchive();
        if (!m_zipFile) return;
    }
    std::ostringstream line;
    line << "apkreader " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::EngineLog::Log(line.str());
}

void ApkReader::IndexArchive() {
    int code = 0;
    zip_t* archive = zip_open(m_packagePath.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        engine::EngineLog::Error("apkreader cannot open the package " + m_packagePath + ": " +
                                 zip_error_strerror(&error));
        zip_error_fini(&error);
        return;
    }
    // The deleter closes without writing anything back and runs when the last holder lets go,
    // whether that is the reader or a stream.
    m_zipFile.reset(archive, zip_discard);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
            continue;
        const std::string name = st.name;
        // The position i is stored, not a count of kept entries, because zip_fopen_index needs it
        // later. On a duplicate name the first entry wins.
        if (name.starts_with(kAssetsFolder))
            m_entries.emplace(name, Entry{name, i, st.size, name.ends_with('/')});
    }
}

void ApkReader::IndexFolder() {
    const fs::path root = fs::path(m_packagePath) / kAssetsFolder;
    std::error_code ec;
    std::int64_t index = 0;
    // Stepping through the error code makes a directory error end the walk without throwing; files
    // found until then stay indexed. Only regular files are entered, so a folder package has no
    // directory entries.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name =
            std::string(kAssetsFolder) + it->path().lexically_relative(root).generic_string();
        m_entries.emplace(name, Entry{name, index++, it->file_size(ec), false});
    }
}

std::string ApkReader::EntryNameOf(const std::string& pathOrName) {
    if (auto it = m_nameCache.find(pathOrName); it != m_nameCache.end()) return it->second;
    const std::string path = Slashes(pathOrName);
    const std::string streaming = Slashes(engine::Application::streamingAssetsPath());
    // Searching for an empty text would match at position 0, so an empty streaming path counts as
    // not found.
    const std::size_t at = streaming.empty() ? std::string::npos : path.find(streaming);
    std::string rest = at == std::string::npos ? path : path.substr(at + streaming.size());
    if (at != std::string::npos && rest.starts_with('/')) rest.erase(0, 1);
    std::string name = std::string(kAssetsFolder) + rest;
    // Misses are cached as well. The key is the text as given, so "a\b" and "a/b" get separate
    // cache lines with the same entry name.
    m_nameCache.emplace(pathOrName, name);
    return name;
}

const ApkReader::Entry* ApkReader::Find(const std::string& pathOrName) {
    const auto it = m_entries.find(EntryNameOf(pathOrName));
    return it == m_entries.end() ? nullptr : &it->second;
}

bool ApkReader::Contains(const std::string& pathOrName) {
    return Find(pathOrName) != nullptr;
}

std::optional<ApkReader::Entry> ApkReader::GetEntry(const std::string& pathOrName) {
    const Entry* entry = Find(pathOrName);
    if (!entry) return std::nullopt;
    return *entry;
}

std::unique_ptr<std::istream> ApkReader::GetInputStream(const std::string& pathOrName) {
    const Entry* entry = Find(pathOrName);
    if (!entry || entry->isDirectory) return nullptr;
    if (!m_zipFile) {
        // The entry name already starts with "assets/", so it is joined to the package root.
        auto file = std::make_unique<std::ifstream>(fs::path(m_packagePath) / entry->name, std::ios::binary);
        if (!file->is_open()) return nullptr;
        return file;
    }
    zip_file_t* file = zip_fopen_index(m_zipFile.get(), static_cast<zip_uint64_t>(entry->index), 0);
    if (!file) return nullptr;
    return std::make_unique<engine::ZipEntryStream>(m_zipFile, file, "apkreader");
}

std::optional<std::string> ApkReader::ReadAll(const std::string& pathOrName) {
    const Entry* entry = Find(pathOrName);
    if (!entry) return std::nullopt;
    std::string bytes;
    std::string error;
    if (!m_zipFile) {
        if (engine::FileLayer::ReadAll((fs::path(m_packagePath) / entry->name).string(), bytes, &error))
            return bytes;
        engine::EngineLog::Error("apkreader cannot read " + error);
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(m_zipFile.get(), static_cast<zip_uint64_t>(entry->index), 0);
    bytes.resize(static_cast<std::size_t>(entry->size));
    // A failed open gives -1, which matches no size, and so shares the failure path below without
    // touching the null file.
    const zip_int64_t got = file ? zip_fread(file, bytes.data(), bytes.size()) : -1;
    // The CRC is checked when the entry reports its end, so read once more past the last byte.
    char past = 0;
    const bool whole = got == static_cast<zip_int64_t>(bytes.size()) && zip_fread(file, &past, 1) == 0;
    if (!whole) {
        // The text must be fetched before zip_fclose frees the file; if the open itself failed,
        // the archive holds the error.
        const std::string why = file ? zip_file_strerror(file) : zip_strerror(m_zipFile.get());
        engine::EngineLog::Error("apkreader cannot read " + entry->name + ": " + why);
    }
    if (file) zip_fclose(file);
    if (!whole) return std::nullopt;
    return bytes;
}

}  // namespace LuaFramework
