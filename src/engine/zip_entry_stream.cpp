/*
 * Feeds an istream from a zip entry, one piece of up to 8192 bytes at a time. There is no seeking,
 * so the entry is read once from front to back.
 */
#include "engine/zip_entry_stream.h"

#include "engine/engine_log.h"

namespace engine {

ZipEntryStream::ZipEntryStream(std::shared_ptr<zip> archive, zip_file_t* file, std::string label)
    : std::istream(nullptr), m_buffer(std::move(archive), file, std::move(label), *this) {
    // The base is built before m_buffer exists and so starts with a null buffer and badbit set;
    // installing the buffer here also clears that state.
    rdbuf(&m_buffer);
}

ZipEntryStream::Buffer::Buffer(std::shared_ptr<zip> archive, zip_file_t* file, std::string label,
                               std::istream& owner)
    : m_archive(std::move(archive)), m_file(file), m_label(std::move(label)), m_owner(owner) {}

ZipEntryStream::Buffer::~Buffer() {
    // Runs before the members are destroyed, so the entry is closed while m_archive still holds
    // the archive.
    zip_fclose(m_file);
}

ZipEntryStream::Buffer::int_type ZipEntryStream::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const zip_int64_t got = zip_fread(m_file, m_piece, sizeof m_piece);
    if (got <= 0) {
        if (got < 0) {
            EngineLog::Error(m_label + " cannot read an entry: " + zip_file_strerror(m_file));
            m_owner.setstate(std::ios_base::badbit);
        }
        return traits_type::eof();
    }
    // `got` may be less than the full piece, so the end of the readable range follows it.
    setg(m_piece, m_piece, m_piece + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace engine
