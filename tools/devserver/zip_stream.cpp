/*
 * Builds a one-entry zip archive in memory with libzip and returns its bytes. The archive is
 * written into a buffer source, and the extra reference kept on that source lets ReadSource open
 * it again after zip_close has produced the result. A failure on the way gives an empty string.
 */
#include "devserver/zip_stream.h"

#include <zip.h>

#include <memory>

namespace devserver {
namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// Reads the whole content of a closed archive's buffer source.
std::string ReadSource(zip_source_t* source) {
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0) return {};
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    zip_int64_t read = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    return read == static_cast<zip_int64_t>(bytes.size()) ? bytes : std::string();
}

}  // namespace

std::string MakeZipArchive(std::string_view entryName, std::string_view content) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr archiveSource(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!archiveSource) return {};
    zip_t* archive = zip_open_from_source(archiveSource.get(), ZIP_TRUNCATE, nullptr);
    if (!archive) return {};
    // The archive now owns one reference; keep ours, the bytes are read after it is closed.
    zip_source_keep(archiveSource.get());

    zip_source_t* entry = zip_source_buffer(archive, content.data(), content.size(), 0);
    std::string name(entryName);
    if (!entry || zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        // Only a successful zip_file_add takes over the entry source.
        if (entry) zip_source_free(entry);
        zip_discard(archive);
        return {};
    }
    // The content is read and compressed here, so `content` must stay valid until now. A failed
    // close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    return ReadSource(archiveSource.get());
}

}  // namespace devserver
