/*
 * Opens a zip archive held in memory, parses its index and then reads entries by name. Open builds
 * the whole object or returns null with an error. After that the entries stay fixed, and Read
 * takes the mutex because workers and the main thread share one zip handle. Each entry's recorded
 * size is checked before memory is allocated, and its data is read through to the CRC check.
 */
#include "engine/bundle_archive.h"

#include <zip.h>

namespace engine {
namespace {

// Deflate cannot expand data by more than this factor; a larger claim is a damaged header, refused before
// any memory is taken for it.
constexpr uint64_t kMaxDeflateRatio = 1032;
// 2^30 bytes, or 1 GiB, for one unpacked entry.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 30;

// Stored entries must match their packed size exactly. A deflated entry of 10 bytes may claim at
// most 10 * 1032 + 64 = 10384. Other methods are refused.
bool PlausibleSize(const zip_stat_t& st) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & kNeeded) != kNeeded || st.size > kMaxEntrySize) return false;
    if (st.comp_method == ZIP_CM_STORE) return st.size == st.comp_size;
    if (st.comp_method == ZIP_CM_DEFLATE) return st.size <= st.comp_size * kMaxDeflateRatio + 64;
    return false;
}

}  // namespace

std::shared_ptr<BundleArchive> BundleArchive::Open(std::string bytes, std::string source,
                                                   std::string& error) {
    std::shared_ptr<BundleArchive> a(new BundleArchive());
    a->m_bytes = std::move(bytes);
    a->m_source = std::move(source);
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 leaves the buffer with the caller: libzip reads straight from m_bytes, which must stay
    // unchanged while m_zip is open.
    zip_source_t* src = zip_source_buffer_create(a->m_bytes.data(), a->m_bytes.size(), 0, &ze);
    if (src) a->m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!a->m_zip) {
        error = a->m_source + ": damaged bundle: " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        // An opened archive owns the source; after a failed open it is still ours to free.
        if (src) zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&ze);
    std::string index;
    if (zip_name_locate(a->m_zip, kBundleIndexName, 0) < 0) {
        error = a->m_source + ": not an asset bundle (no " + kBundleIndexName + ")";
        return nullptr;
    }
    // No lock is needed yet, as nobody else holds the archive.
    if (!a->ReadLocked(kBundleIndexName, index, error) ||
        !ParseBundleIndex(index, a->m_source, a->m_entries, error))
        return nullptr;
    for (size_t i = 0; i < a->m_entries.size(); ++i) a->m_byName.emplace(a->m_entries[i].name, i);
    return a;
}

BundleArchive::~BundleArchive() {
    // Closes without writing. Members are destroyed after this body, so m_bytes outlives the
    // handle.
    if (m_zip) zip_discard(m_zip);
}

const BundleEntry* BundleArchive::Find(const std::string& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

bool BundleArchive::Read(const std::string& name, std::string& out, std::string& error) {
    std::lock_guard lock(m_mutex);
    return ReadLocked(name, out, error);
}

// The caller holds m_mutex, except in Open. out changes only on success.
bool BundleArchive::ReadLocked(const std::string& name, std::string& out, std::string& error) {
    const std::string where = m_source + ": entry " + name;
    const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
    if (index < 0) {
        error = where + " is listed in the index but absent from the archive";
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, index, 0, &st) != 0 || !PlausibleSize(st)) {
        error = where + " is damaged (implausible size or method)";
        return false;
    }
    zip_file_t* file = zip_fopen_index(m_zip, index, 0);
    if (!file) {
        error = where + " is damaged: " + zip_strerror(m_zip);
        return false;
    }
    std::string data(st.size, '\0');
    zip_uint64_t got = 0;
    // zip_fread may return less than asked, so it repeats until the size is reached or a read
    // gives nothing.
    while (got < st.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, st.size - got);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    // One more read reaches the end of the entry, where the CRC is checked.
    char extra;
    std::string fault;
    if (got != st.size)
        fault = std::string("cannot be read: ") + zip_file_strerror(file);
    else if (const zip_int64_t tail = zip_fread(file, &extra, 1); tail < 0)
        fault = zip_file_strerror(file);
    else if (tail > 0)
        fault = "longer than its recorded size";
    // Closed only after the fault text is copied, because that text comes from the file handle.
    zip_fclose(file);
    if (!fault.empty()) {
        error = where + " is damaged: " + fault;
        return false;
    }
    out = std::move(data);
    return true;
}

}  // namespace engine
