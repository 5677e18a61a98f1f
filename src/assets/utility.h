#pragma once
// Small helpers of the asset system: platform folder names, byte counts for people, CRC-32 of streams
// and files, and the check that keeps names from manifests inside their folders. Any thread.
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace Strata {

class Utility {
  public:
    static constexpr std::string_view buildPath = "Bundles";
    static constexpr std::string_view unsupportedPlatform = "Unsupported";
    static constexpr std::array<double, 4> byteUnits = {1024.0 * 1024 * 1024, 1024.0 * 1024, 1024.0, 1.0};
    static constexpr std::array<std::string_view, 4> byteUnitsNames = {"GB", "MB", "KB", "B"};

    // Folder name of the running platform on the update server ("Unsupported" for editors).
    static std::string GetPlatformName();
    // "0 B", "1023 B", "1.5 KB", "1 MB": the largest unit reached, at most two decimals.
    static std::string FormatBytes(std::uint64_t bytes);
    static std::uint32_t ComputeCRC32(std::istream& stream);
    // 0 when the file does not exist or cannot be read.
    static std::uint32_t ComputeCRC32(const std::string& filename);

    // True for a relative name that stays inside the folder it is joined to: not empty, not absolute
    // (no leading "/" or "\", no drive letter) and without a ".." segment.
    static bool IsSafeRelativePath(std::string_view name);
};

}  // namespace Strata
