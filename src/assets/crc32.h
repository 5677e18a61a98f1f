#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, register starting at all ones, result
// complemented: the value zlib computes). Every CRC in manifests, version files and bundle packs is this
// one. The bytes are folded with libdeflate's carry-less multiply code. One instance per thread.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace Strata {

class CRC32 {
  public:
    static constexpr std::size_t kChunkSize = 4096;

    // The CRC of everything accumulated since construction or the last ClearCrc().
    std::uint32_t crc() const { return m_crc; }

    // Adds `count` bytes starting at `buffer + offset`.
    void Accumulate(const void* buffer, std::size_t offset, std::size_t count);
    void Accumulate(std::string_view bytes) { Accumulate(bytes.data(), 0, bytes.size()); }
    void ClearCrc() { m_crc = 0; }

    // Reads `stream` to its end in chunks of kChunkSize bytes, accumulates them and returns crc().
    std::uint32_t Compute(std::istream& stream);

  private:
    // libdeflate keeps the complemented register, so all ones in the register is 0 here.
    std::uint32_t m_crc = 0;
};

}  // namespace Strata
