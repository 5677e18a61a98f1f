/*
 * Answers small questions for the asset system without keeping state between calls: the folder
 * name for the platform, a readable byte count, the CRC-32 of a stream or file, and whether a name
 * is relative and free of parent segments.
 */
#include "assets/utility.h"

#include <cstdio>
#include <fstream>

#include "assets/crc32.h"
#include "engine/application.h"

namespace Strata {

std::string Utility::GetPlatformName() {
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::WindowsPlayer:
            return "Windows";
        case engine::RuntimePlatform::Android:
            return "Android";
        case engine::RuntimePlatform::IPhonePlayer:
            return "iOS";
        case engine::RuntimePlatform::WebGLPlayer:
            return "WebGL";
        case engine::RuntimePlatform::Editor:
            break;
    }
    return std::string(unsupportedPlatform);
}

std::string Utility::FormatBytes(std::uint64_t bytes) {
    if (bytes == 0) return "0 B";
    const auto value = static_cast<double>(bytes);
    // 1536 is below the GB and MB sizes, so the search stops at KB, and 1.50 loses its zero: 1.5
    // KB. 1048576 gives 1.00, which loses the point as well: 1 MB.
    std::size_t unit = 0;
    while (unit + 1 < byteUnits.size() && value < byteUnits[unit]) ++unit;
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", value / byteUnits[unit]);
    std::string text = number;
    // "##.##": decimals only where they are not zero.
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text + " " + std::string(byteUnitsNames[unit]);
}

std::uint32_t Utility::ComputeCRC32(std::istream& stream) {
    CRC32 crc;
    return crc.Compute(stream);
}

std::uint32_t Utility::ComputeCRC32(const std::string& filename) {
    // Binary mode matters on Windows, where text mode would translate line ends and change the
    // sum.
    std::ifstream file(filename, std::ios::binary);
    if (!file) return 0;
    return ComputeCRC32(file);
}

bool Utility::IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    // Cuts at both separators and compares whole segments: a/../b is refused, while a..b passes.
    while (!name.empty()) {
        const auto cut = name.find_first_of("/\\");
        if (name.substr(0, cut) == "..") return false;
        if (cut == std::string_view::npos) break;
        name.remove_prefix(cut + 1);
    }
    return true;
}

}  // namespace Strata
