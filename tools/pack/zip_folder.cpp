/*
 * Reads the whole folder into memory and writes it out with libzip. Collect settles the names and
 * their order, and Add the time, attributes and compression. libzip reads the buffers only in
 * zip_close, so the entries must stay alive and unchanged until it returns.
 */
#include "zip_folder.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/file_layer.h"

namespace pack {
namespace fs = std::filesystem;
namespace {

constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, time 00:00
// The Unix mode sits in the upper 16 bits; octal 0100644 is a regular file with mode 0644.
constexpr zip_uint32_t kFileAttributes = 0100644u << 16;

struct Entry {
    std::string name;
    std::string bytes;
};

bool Collect(const std::string& folder, std::vector<Entry>& out, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        Entry e{fs::relative(it->path(), folder, ec).generic_string(), {}};
        if (!engine::FileLayer::ReadAll(it->path().string(), e.bytes, &error)) return false;
        out.push_back(std::move(e));
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    // The order of a directory walk depends on the file system, so it is sorted away.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool Add(zip_t* z, const Entry& e) {
    // The last argument, 0, leaves the buffer owned by the entry.
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index = src ? zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // zip_file_add takes over the source only when it succeeds.
        if (src) zip_source_free(src);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 9) == 0 &&
           zip_file_set_dostime(z, i, 0, kDosDate, 0) == 0 &&
           zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, kFileAttributes) == 0;
}

}  // namespace

bool ZipFolder(const std::string& folder, const std::string& zipPath, std::string& error) {
    std::vector<Entry> entries;
    if (!Collect(folder, entries, error)) return false;
    int code = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = zipPath + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    for (const Entry& e : entries) {
        if (!Add(z, e)) {
            // The message belongs to the archive handle, so it is copied before zip_discard frees
            // that.
            error = zipPath + ": " + e.name + ": " + zip_strerror(z);
            zip_discard(z);
            return false;
        }
    }
    if (zip_close(z) != 0) {
        error = zipPath + ": " + zip_strerror(z);
        // A failed zip_close leaves the handle open, so it must still be discarded.
        zip_discard(z);
        return false;
    }
    return true;
}

}  // namespace pack
