/*
 * Walks a bundle pack from front to back and lists where the content of each record lies, without
 * reading the content. ReadBundlePackIndex() drives an IndexReader, which pairs the C file with
 * its own position and tests each read or skip against the given length first. The first bad
 * record ends the walk, and the records before it stay in the result.
 */
#include "assets/bundle_pack.h"

#include <sys/types.h>

#include "assets/utility.h"

namespace Strata {
namespace {

constexpr int kMaxVarintBytes = 5;  // a 32-bit byte count

class IndexReader {
  public:
    IndexReader(std::FILE* file, std::uint64_t length) : m_file(file), m_length(length) {}

    std::uint64_t position() const { return m_position; }
    // Cannot wrap below zero: Bytes() and Skip() advance the position only after comparing the
    // count with what remains.
    std::uint64_t remaining() const { return m_length - m_position; }

    bool Bytes(void* out, std::size_t count) {
        if (count > remaining() || std::fread(out, 1, count, m_file) != count) return false;
        m_position += count;
        return true;
    }
    template <class T>
    bool LittleEndian(T& value) {
        unsigned char bytes[sizeof(T)];
        if (!Bytes(bytes, sizeof bytes)) return false;
        value = 0;
        // Goes from the last byte to the first, so the result does not depend on the machine's
        // byte order: 78 56 34 12 gives 0x12345678.
        for (std::size_t i = sizeof bytes; i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
        return true;
    }
    // False at the end of the file; `malformed` for a count of more than kMaxVarintBytes bytes.
    bool Varint(std::uint64_t& value, bool& malformed) {
        value = 0;
        for (int i = 0; i < kMaxVarintBytes; ++i) {
            unsigned char byte = 0;
            if (!Bytes(&byte, 1)) return false;
            // Seven bits per byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300. The cast
            // comes before the shift because the fifth group moves by 28 bits and may pass 32
            // bits.
            value |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
            if (!(byte & 0x80)) return true;
        }
        malformed = true;
        return false;
    }
    bool Skip(std::uint64_t count) {
        // The length test is what finds a cut-off content, since fseeko can move past the end of a
        // file without failing.
        if (count > remaining() || fseeko(m_file, static_cast<off_t>(count), SEEK_CUR) != 0) return false;
        m_position += count;
        return true;
    }

  private:
    std::FILE* m_file;
    std::uint64_t m_length;
    std::uint64_t m_position = 0;
};

// "record 3 (ui/atlas)"; without a name when it could not be read.
std::string RecordName(std::size_t index, const std::string* name) {
    return "record " + std::to_string(index) + (name ? " (" + *name + ")" : std::string());
}

}  // namespace

std::string ReadBundlePackIndex(std::FILE* file, std::uint64_t length, const std::string& packName,
                                std::vector<BundlePackRecord>& records) {
    records.clear();
    if (fseeko(file, 0, SEEK_SET) != 0) return "Cannot read bundle pack " + packName;
    IndexReader reader(file, length);
    std::string error;
    // The pack has no record count or end mark; it is complete when a record ends exactly at
    // `length`. Errors leave the loop by break, so the file is still rewound below.
    while (reader.remaining() > 0) {
        const std::uint64_t start = reader.position();
        const std::size_t index = records.size();
        BundlePackRecord record;
        std::uint64_t nameLength = 0;
        bool malformed = false;
        bool whole = reader.Varint(nameLength, malformed);
        if (malformed) {
            error = "Bundle pack " + packName + ": " + RecordName(index, nullptr) + " at byte " +
                    std::to_string(start) + " has a malformed name length";
            break;
        }
        // Tested before the resize, so a damaged length cannot ask for more memory than the pack
        // has bytes left.
        if (whole && nameLength <= reader.remaining()) {
            record.name.resize(nameLength);
            whole = reader.Bytes(record.name.data(), nameLength);
            if (!whole) record.name.clear();
        } else {
            whole = false;
        }
        whole = whole && reader.LittleEndian(record.crc) && reader.LittleEndian(record.size);
        // The content starts right after the header: for "ui/atlas" at byte 0 that is 1 + 8 + 4 +
        // 8 = 21, and with 100 content bytes the next record starts at 121.
        record.offset = reader.position();
        whole = whole && reader.Skip(record.size);
        if (!whole) {
            error = "Bundle pack " + packName + " ends inside " +
                    RecordName(index, record.name.empty() ? nullptr : &record.name) + " starting at byte " +
                    std::to_string(start);
            break;
        }
        if (!Utility::IsSafeRelativePath(record.name)) {
            error = "Bundle pack " + packName + ": " + RecordName(index, &record.name) +
                    " is refused: its name must be a relative path inside the pack's folder";
            break;
        }
        records.push_back(std::move(record));
    }
    // A failed rewind is reported only if no record error was found, so the more exact message is
    // kept.
    if (fseeko(file, 0, SEEK_SET) != 0 && error.empty()) error = "Cannot read bundle pack " + packName;
    return error;
}

}  // namespace Strata
