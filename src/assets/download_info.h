#pragma once
// One download request: where from, where to, and what the result must be.
#include <cstdint>
#include <string>

namespace Strata {

struct DownloadInfo {
    std::uint32_t crc = 0;   // CRC-32 the file must have; 0 = not checked
    std::string savePath;    // local file to write
    std::uint64_t size = 0;  // expected length; 0 = take it from the server's reported length
    std::string url;         // http://, https:// or ftp://
    std::string sha256;      // hex SHA-256 the file must have (signed content); empty = not checked
    bool keepAlive = false;  // HTTP/1.1, reusing connections to the same server (parallel fetch)
    bool syncLater =
        false;  // the file is not flushed to the disk: the caller does it (DurableFile::SyncFiles)
};

}  // namespace Strata
