/*
 * Folds bytes into a running CRC that carries on from call to call until ClearCrc().
 */
#include "assets/crc32.h"

#include <libdeflate.h>

namespace Strata {

void CRC32::Accumulate(const void* buffer, std::size_t offset, std::size_t count) {
    if (count == 0) return;
    m_crc = libdeflate_crc32(m_crc, static_cast<const unsigned char*>(buffer) + offset, count);
}

std::uint32_t CRC32::Compute(std::istream& stream) {
    char chunk[kChunkSize];
    while (stream) {
        stream.read(chunk, sizeof chunk);
        // A short last read still adds its gcount() bytes before the loop ends.
        Accumulate(chunk, 0, static_cast<std::size_t>(stream.gcount()));
    }
    return crc();
}

}  // namespace Strata
