#pragma once
// The record index of a bundle pack "{manifest}.bin": per bundle its name (byte count as a 7-bit varint,
// least significant group first, then UTF-8), CRC-32 (uint32 LE), size (uint64 LE) and `size` content
// bytes, up to the end of the file. Any thread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Strata {

struct BundlePackRecord {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;  // of the content within the pack
};

// Reads every record header of the open pack `file` (of `length` bytes), skipping the contents, and
// leaves the file at its start. Returns an error naming `packName` and the record when the pack ends
// inside a record, a name length is malformed, a read fails, or a record's name is absolute or climbs
// out of the pack's folder; `records` then holds the records before it.
std::string ReadBundlePackIndex(std::FILE* file, std::uint64_t length, const std::string& packName,
                                std::vector<BundlePackRecord>& records);

}  // namespace Strata
