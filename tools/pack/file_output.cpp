/*
 * Writes or copies a single file, first making the folders above it and replacing a file already
 * there; filesystem failures come back as false with a message.
 */
#include "file_output.h"

#include <filesystem>
#include <fstream>

namespace pack {
namespace fs = std::filesystem;

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, is still seen in the stream's state.
    out.close();
    if (ec || !out) {
        error = path + ": cannot write the file";
        return false;
    }
    return true;
}

bool CopyFileTo(const std::string& from, const std::string& to, std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    // Skipped when the folders could not be made, since the copy would overwrite `ec` and hide the
    // first cause.
    if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + from + " to " + to + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace pack
