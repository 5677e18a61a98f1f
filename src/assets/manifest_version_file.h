#pragma once
// The version file "{name}.version" that travels with every manifest: one line
// "{content version},{manifest byte length},{manifest CRC-32}" without line end. A manifest is taken
// only when its length and CRC are the ones its version file states. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace Strata {

class ManifestVersionFile {
  public:
    std::uint32_t crc = 0;
    std::int32_t version = 0;
    std::int64_t length = 0;  // byte length of the manifest file

    // A text of fewer than three fields reads as version 0, crc 0; a field that is not a number as 0.
    static ManifestVersionFile Parse(std::string_view text);
    // The version file at `path` (disk or archive path); version 0, crc 0 when it does not exist.
    static ManifestVersionFile Read(const std::string& path);
    // Strict forms: exactly three decimal fields (int32, non-negative int64, uint32), a line end allowed.
    // False with `error` saying what is wrong.
    static bool ParseChecked(std::string_view text, ManifestVersionFile& out, std::string& error);
    static bool ReadChecked(const std::string& path, ManifestVersionFile& out, std::string& error);

    // Empty when the file at `manifestPath` has this length and CRC; else what it has against what is
    // stated ("length 10 crc 7, its version file states length 12 crc 9").
    std::string Verify(const std::string& manifestPath) const;
};

}  // namespace Strata
