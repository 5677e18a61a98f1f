/*
 * Serves files out of the platform's expansion archive, a zip. The constructor opens it once and
 * maps entry names to indexes; a query then turns the caller's path into an entry name with
 * PathTransform, looks up the index and works by index from there. ReadAll returns the whole
 * content, GetInputStream reads piece by piece and CopyFile builds on that stream. If the archive
 * cannot be opened, the map stays empty, so lookups find nothing and the null handle is not
 * reached.
 */
#include "assets/obb_reader.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.h"
#include "engine/engine_log.h"
#include "engine/zip_entry_stream.h"
#include "sdk/sdk_center.h"

namespace LuaFramework {
namespace fs = std::filesystem;
namespace {

std::unique_ptr<ObbReader>& Slot() {
    static std::unique_ptr<ObbReader> instance;
    return instance;
}

std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// `dest` made absolute under `root` unless it already names that folder; empty when it leaves `root`.
std::string DestinationUnder(const std::string& root, const std::string& dest) {
    // With root "/data", "lua/a.lua" becomes "/data/lua/a.lua" and passes, while "../x" normalises
    // to "/x", which is "../x" relative to the root, and is refused.
    const std::string full = dest.find(root) != std::string::npos ? dest : root + "/" + dest;
    const fs::path relative =
        fs::path(full).lexically_normal().lexically_relative(fs::path(root).lexically_normal());
    // The empty test must precede `begin()`, which cannot be dereferenced on an empty path; "." is
    // the root folder itself.
    if (root.empty() || relative.empty() || *relative.begin() == ".." || relative == ".") return {};
    return full;
}

}  // namespace

// Opens the archive on first use, and again on the first call after DestroyInstance, which ends
// references handed out earlier.
ObbReader& ObbReader::Instance() {
    if (!Slot()) Slot().reset(new ObbReader());
    return *Slot();
}

void ObbReader::DestroyInstance() {
    Slot().reset();
}

std::string ObbReader::ExpansionFilePath() {
    // The platform knows where its expansion file lies; without an answer it is beside the package.
    try {
        // A missing device, a null or empty path and a missing entry point all lead to the
        // fallback below.
        if (std::shared_ptr<Kvo::Device> device = Kvo::SDKCenter::GetDevice()) {
            const Kvo::NativeText path = device->GetObbPath();
            if (path && !path->empty()) return *path;
        }
    } catch (const Kvo::EntryPointNotFound& e) {
        engine::EngineLog::Warning(std::string("obbreader: ") + e.what());
    }
    return (fs::path(engine::Application::dataPath()).parent_path() / "main.obb").string();
}

// The path is held twice: with forward slashes for matching in PathTransform, and as given for
// zip_open.
ObbReader::ObbReader() : m_assetsPath(Slashes(ExpansionFilePath())), m_obbPath(ExpansionFilePath()) {
    const auto start = std::chrono::steady_clock::now();
    int code = 0;
    zip_t* archive = zip_open(m_obbPath.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        engine::EngineLog::Error("obbreader cannot open " + m_obbPath + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return;
    }
    m_zipFile.reset(archive, zip_discard);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            m_nameIndex.emplace(name, i);
    }
    std::ostringstream line;
    line << "obbreader " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::EngineLog::Log(line.str());
}

// Cuts everything up to and including the archive path: with "/obb/main.obb",
// "/obb/main.obb/lua/a.lua" gives "lua/a.lua". Text without the archive path gives an empty name,
// and that result is not cached.
std::string ObbReader::PathTransform(const std::string& pathOrName) {
    if (auto it = m_pathCache.find(pathOrName); it != m_pathCache.end()) return it->second;
    const std::string path = Slashes(pathOrName);
    const std::size_t at = m_assetsPath.empty() ? std::string::npos : path.find(m_assetsPath);
    if (at == std::string::npos) return {};
    std::string name = path.substr(at + m_assetsPath.size());
    if (name.starts_with('/')) name.erase(0, 1);
    m_pathCache.emplace(pathOrName, name);
    return name;
}

std::optional<std::int64_t> ObbReader::IndexOf(const std::string& pathOrName) {
    const auto it = m_nameIndex.find(PathTransform(pathOrName));
    if (it == m_nameIndex.end()) return std::nullopt;
    return it->second;
}

bool ObbReader::Contains(const std::string& pathOrName) {
    return IndexOf(pathOrName).has_value();
}

std::optional<ObbReader::Entry> ObbReader::GetEntry(const std::string& pathOrName) {
    const auto index = IndexOf(pathOrName);
    zip_stat_t st;
    if (!index || zip_stat_index(m_zipFile.get(), static_cast<zip_uint64_t>(*index), 0, &st) != 0)
        return std::nullopt;
    const std::string name = st.name;
    return Entry{name, *index, st.size, name.ends_with('/')};
}

std::optional<std::string> ObbReader::ReadAll(const std::string& pathOrName) {
    const auto entry = GetEntry(pathOrName);
    if (!entry) return std::nullopt;
    zip_file_t* file = zip_fopen_index(m_zipFile.get(), static_cast<zip_uint64_t>(entry->index), 0);
    std::string bytes(static_cast<std::size_t>(entry->size), '\0');
    const zip_int64_t got = file ? zip_fread(file, bytes.data(), bytes.size()) : -1;
    // The CRC is checked when the entry reports its end, so read once more past the last byte.
    char past = 0;
    // For 5 bytes, the first read must give 5 and the second 0; a CRC mismatch makes the second
    // -1. A null `file` leaves `got` at -1 and stops before that second read.
    const bool whole = got == static_cast<zip_int64_t>(bytes.size()) && zip_fread(file, &past, 1) == 0;
    if (!whole) {
        // The text is copied before zip_fclose, which ends the handle it belongs to.
        const std::string why = file ? zip_file_strerror(file) : zip_strerror(m_zipFile.get());
        engine::EngineLog::Error("obbreader cannot read " + entry->name + ": " + why);
    }
    if (file) zip_fclose(file);
    if (!whole) return std::nullopt;
    return bytes;
}

std::unique_ptr<std::istream> ObbReader::GetInputStream(const std::string& pathOrName) {
    const auto index = IndexOf(pathOrName);
    zip_file_t* file =
        index ? zip_fopen_index(m_zipFile.get(), static_cast<zip_uint64_t>(*index), 0) : nullptr;
    if (!file) return nullptr;
    return std::make_unique<engine::ZipEntryStream>(m_zipFile, file, "obbreader");
}

bool ObbReader::CopyFile(const std::string& srcName, const std::string& dest) {
    const auto entry = GetEntry(srcName);
    if (!entry || entry->isDirectory) return false;
    // Checked before the ofstream exists, because opening with trunc creates or empties the
    // target.
    const std::string target = DestinationUnder(engine::Application::persistentDataPath(), dest);
    if (target.empty()) {
        engine::EngineLog::Error(
            "ObbReader.CopyFile refuses a destination outside the persistent data folder: " + dest);
        return false;
    }
    auto in = GetInputStream(srcName);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        engine::EngineLog::Error("ObbReader.CopyFile cannot copy " + srcName + " to " + target);
        return false;
    }
    std::string piece(kCopyPiece, '\0');
    // The final short read fails the stream but still has gcount above 0, so its bytes are written
    // before the loop ends.
    while (out && (in->read(piece.data(), static_cast<std::streamsize>(piece.size())) || in->gcount() > 0))
        out.write(piece.data(), in->gcount());
    out.close();
    // An ordinary end sets eof and fail, while bad marks a real read error. After a failure the
    // partial target is removed, so it cannot pass for a whole copy.
    if (in->bad() || !out) {
        engine::EngineLog::Error("ObbReader.CopyFile cannot copy " + srcName + " to " + target);
        std::error_code ec;
        fs::remove(target, ec);
        return false;
    }
    return true;
}

}  // namespace LuaFramework
