#pragma once
// The version file "{name}.version" that travels with every manifest: one line
// "{content version},{manifest byte length},{manifest CRC-32}" without line end. The length is written
// by the content build and never read. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace Strata {

class ManifestVersionFile {
  public:
    std::uint32_t crc = 0;
    std::int32_t version = 0;

    // A text of fewer than three fields reads as version 0, crc 0; a field that is not a number as 0.
    static ManifestVersionFile Parse(std::string_view text);
    // The version file at `path` (disk or archive path); version 0, crc 0 when it does not exist.
    static ManifestVersionFile Read(const std::string& path);
};

}  // namespace Strata
