/*
 * Reads and writes whole files as raw bytes, reporting failure through an empty optional or false.
 */
#include "voice_file.h"

#include <fstream>
#include <sstream>

namespace kvocore {

std::optional<std::string> ReadVoiceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

bool WriteVoiceFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so an error that shows up only then still reaches fail().
    out.close();
    return !out.fail();
}

}  // namespace kvocore
