/*
 * Checks objects as they are added and writes them, with their index, as one zip archive. Add and
 * AddFromFile both go through Check, which decodes the object first, so a bad one is refused at
 * once and not when the bundle is read. Write builds the archive in memory and then passes it to a
 * sink in pieces; the string and file forms are sinks on top of it. Objects added from files are
 * read from disk during Write, so those files must stay in place and unchanged until then.
 */
#include "engine/bundle_writer.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/scene_manager.h"

namespace engine {
namespace {

constexpr zip_uint16_t kDosTime = 0;                        // 00:00:00
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The Unix mode belongs in the upper 16 bits: 0100644 becomes 0x81A40000. That is too large for a
// signed 32-bit int, hence the unsigned literal.
constexpr zip_uint32_t kFileAttributes = 0100644u << 16;    // a regular file, rw-r--r--

// Adds `bytes`, or the file `sourcePath` when one is named (read while the archive is written).
bool AddEntry(zip_t* z, const std::string& name, const std::string& bytes, const std::string& sourcePath,
              bool store, std::string& error) {
    // The final 0 of zip_source_buffer leaves ownership with the caller. libzip does not copy the
    // buffer, so `bytes` must stay alive until the archive is closed.
    zip_source_t* src = sourcePath.empty() ? zip_source_buffer(z, bytes.data(), bytes.size(), 0)
                                           : zip_source_file(z, sourcePath.c_str(), 0, -1);
    const zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // zip_file_add takes the source over only when it succeeds.
        if (src) zip_source_free(src);
        error = name + ": " + zip_strerror(z);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(z, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) != 0 ||
        zip_file_set_dostime(z, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, kFileAttributes) != 0) {
        error = name + ": " + zip_strerror(z);
        return false;
    }
    return true;
}

// Hands the written archive to `sink` in pieces of 64 KiB.
bool ReadSource(zip_source_t* src, const BundleWriter::Sink& sink) {
    if (zip_source_open(src) != 0) return false;
    std::string piece(1 << 16, '\0');
    bool ok = true;
    // A count of 0 ends the data and a negative one is an error; testing got > 0 first keeps a
    // negative count out of the cast to size_t.
    for (zip_int64_t got; ok && (got = zip_source_read(src, piece.data(), piece.size())) != 0;)
        ok = got > 0 && sink(std::string_view(piece.data(), static_cast<size_t>(got)));
    zip_source_close(src);
    return ok;
}

}  // namespace

bool BundleWriter::Add(const std::string& name, AssetType type, std::string bytes, std::string& error) {
    Stored s{BundleEntry{name, type, {}}, std::move(bytes), {}};
    if (!Check(s, error)) return false;
    m_objects.emplace(name, std::move(s));
    return true;
}

bool BundleWriter::AddFromFile(const std::string& name, AssetType type, std::string bytes,
                               const std::string& sourcePath, std::string& error) {
    Stored s{BundleEntry{name, type, {}}, std::move(bytes), sourcePath};
    if (!Check(s, error)) return false;
    std::string().swap(s.bytes);  // gives the memory back (an assignment would keep the capacity)
    m_objects.emplace(name, std::move(s));
    return true;
}

bool BundleWriter::Check(Stored& s, std::string& error) const {
    const std::string& name = s.entry.name;
    if (name.empty() || name == kBundleIndexName) {
        error = "\"" + name + "\" cannot name a bundle object";
        return false;
    }
    if (m_objects.contains(name)) {
        error = name + ": added to the bundle twice";
        return false;
    }
    if (s.entry.type == AssetType::Scene && !name.ends_with(kSceneExtension)) {
        error = name + ": a scene's name must end with \".scene\"";
        return false;
    }
    // DecodeAsset receives a copy of the bytes, so they are still here for AssetDependencies and
    // for the archive. The decoded object itself is dropped.
    if (!DecodeAsset(name, s.entry.type, s.bytes, error)) return false;
    if (!AssetDependencies(s.entry.type, s.bytes, s.entry.dependencies, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

std::vector<BundleEntry> BundleWriter::entries() const {
    std::vector<BundleEntry> out;
    for (const auto& [name, s] : m_objects) out.push_back(s.entry);
    return out;
}

bool BundleWriter::AddAll(zip_t* z, const std::string& index, std::string& error) const {
    bool ok = AddEntry(z, kBundleIndexName, index, {}, false, error);
    for (auto it = m_objects.begin(); ok && it != m_objects.end(); ++it) {
        const Stored& s = it->second;
        ok = AddEntry(z, it->first, s.bytes, s.sourcePath, s.entry.type == AssetType::Texture, error);
    }
    return ok;
}

// `out` holds a complete archive only when this returns true.
bool BundleWriter::Write(std::string& out, std::string& error) const {
    out.clear();
    return Write(
        [&out](std::string_view piece) {
            out += piece;
            return true;
        },
        error);
}

bool BundleWriter::Write(const Sink& sink, std::string& error) const {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
    if (!z) {
        error = std::string("cannot create a bundle archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        // A failed open leaves the source with the caller.
        if (buffer) zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&ze);
    zip_source_keep(buffer);  // the bytes are read back after zip_close
    // Must outlive zip_close, because AddEntry gives libzip only a pointer to the text.
    const std::string index = SerializeBundleIndex(entries());
    bool ok = AddAll(z, index, error);
    if (!ok) {
        zip_discard(z);
    } else if (zip_close(z) != 0) {
        // A failed zip_close does not free the archive, so it is discarded once its message has
        // been read.
        error = std::string("cannot write the bundle archive: ") + zip_strerror(z);
        zip_discard(z);
        ok = false;
    } else if (!ReadSource(buffer, sink)) {
        error = "cannot read back the bundle archive";
        ok = false;
    }
    // Drops the reference taken by zip_source_keep, on success and failure alike.
    zip_source_free(buffer);
    return ok;
}

bool BundleWriter::WriteFile(const std::string& path, std::string& error, const Sink& also) const {
    // The rename at the end puts the new file in place in one step, so an existing file at `path`
    // stays as it is while the archive is being written.
    const std::string temporary = path + ".partial";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    const bool written = Write(
        [&file, &also](std::string_view piece) {
            file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            // `also` gets a piece only after the stream has accepted it. It can see the whole
            // archive and the rename may still fail, so only the return value tells that the file
            // is in place.
            return file.good() && (!also || also(piece));
        },
        error);
    // Closing flushes the stream and marks it failed if that goes wrong, so the test below must
    // come after it.
    file.close();
    if (!written || !file) {
        error = path + ": " + (written ? "cannot write the file" : error);
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
