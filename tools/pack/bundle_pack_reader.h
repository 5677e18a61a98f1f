#pragma once
// Reads the records of a bundle pack "{manifest}.bin": per bundle its name (length as a 7-bit varint,
// then UTF-8), CRC-32 (uint32, little-endian), size (uint64, little-endian) and `size` content bytes, up
// to the end of the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

struct PackRecord {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;  // of the content within the pack
    std::uint32_t contentCrc = 0;
};

// Reads every whole record. Reading stops at the first record that is cut short or malformed, with a
// message in `errors`; records whose content does not match their CRC, or whose name would leave the
// pack's folder, are kept and reported too.
std::vector<PackRecord> ReadPack(std::string_view bytes, std::vector<std::string>& errors);

}  // namespace pack
