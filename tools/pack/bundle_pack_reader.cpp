/*
 * Walks a pack's bytes once from front to back through a bounds-checked cursor, turning each
 * header and the content after it into a record. A record's start is known only from the lengths
 * of those before it, so a header or content that does not fit ends the walk, while a wrong CRC or
 * name leaves the position sound and the walk goes on.
 */
#include "bundle_pack_reader.h"

#include "assets/crc32.h"
#include "assets/utility.h"

namespace pack {
namespace {

class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_at == m_bytes.size(); }
    std::uint64_t at() const { return m_at; }
    std::uint64_t left() const { return m_bytes.size() - m_at; }

    // Seven bits per byte, lowest group first, with the top bit set while more follow: 0xAC 0x02
    // gives 0x2C + (2 << 7) = 300. Fails at the end of the bytes, or when a tenth byte still asks
    // for more.
    bool Varint(std::uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd()) return false;
            const auto byte = static_cast<std::uint8_t>(m_bytes[m_at++]);
            out |= std::uint64_t{byte & 0x7Fu} << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    template <class T>
    bool LittleEndian(T& out) {
        if (left() < sizeof(T)) return false;
        out = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            out |= T(static_cast<std::uint8_t>(m_bytes[m_at++])) << (8 * i);
        return true;
    }
    bool Take(std::uint64_t n, std::string_view& out) {
        // Compared with what is left instead of adding `n` to the position, so a huge stated
        // length cannot wrap round and pass.
        if (left() < n) return false;
        out = m_bytes.substr(m_at, n);
        m_at += n;
        return true;
    }

  private:
    std::string_view m_bytes;
    std::uint64_t m_at = 0;
};

}  // namespace

std::vector<PackRecord> ReadPack(std::string_view bytes, std::vector<std::string>& errors) {
    std::vector<PackRecord> records;
    Cursor c(bytes);
    while (!c.atEnd()) {
        // Records with a wrong CRC or name are kept as well, so the count is also this record's
        // place in the pack, from 0.
        const std::string which = "record " + std::to_string(records.size());
        const std::uint64_t start = c.at();
        PackRecord r;
        std::uint64_t length = 0;
        std::string_view name, content;
        if (!c.Varint(length) || !c.Take(length, name) || !c.LittleEndian(r.crc) || !c.LittleEndian(r.size)) {
            errors.push_back(which + " at byte " + std::to_string(start) +
                             ": the record header is cut short or malformed");
            break;
        }
        r.name = std::string(name);
        r.offset = c.at();
        if (!c.Take(r.size, content)) {
            errors.push_back(which + " (" + r.name + "): " + std::to_string(r.size) +
                             " content bytes stated, " + std::to_string(c.left()) + " left in the file");
            break;
        }
        Strata::CRC32 crc;
        crc.Accumulate(content);
        r.contentCrc = crc.crc();
        if (r.contentCrc != r.crc)
            errors.push_back(which + " (" + r.name + "): content CRC " + std::to_string(r.contentCrc) +
                             " differs from the recorded " + std::to_string(r.crc));
        if (!Strata::Utility::IsSafeRelativePath(r.name))
            errors.push_back(which + " (" + r.name + "): the name leaves the pack's folder");
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace pack
