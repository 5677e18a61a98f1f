#pragma once
// One GET of a download attempt through libcurl, run on the calling (worker) thread. HTTP and HTTPS go out
// as HTTP/1.0 with a byte range from `offset` (and If-Range when a validator is given), or with `keepAlive`
// as HTTP/1.1 over a connection kept open between transfers (one cache shared by all download workers);
// FTP as RETR with a content offset and optional credentials.
// Certificate validation stays on. Time-outs: 10000 ms to connect and to the first byte of the body, then
// 1000 ms between reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Strata {

struct TransferRequest {
    std::string url;
    std::uint64_t offset = 0;  // resume here; 0 = from the start
    std::string ifRange;       // validator sent with the range (ETag or Last-Modified); empty = none
    std::string ftpUser;       // used for ftp URLs when not empty
    std::string ftpPassword;
    std::size_t pieceSize = 4096;  // bytes handed over per read at most
    bool keepAlive = false;        // HTTP/1.1 on a reused connection
};

// What the response announced before its body.
struct TransferResponse {
    long code = 0;               // HTTP status; 0 for ftp
    std::int64_t length = -1;    // announced length of the body; -1 = none
    std::string etag;            // ETag header, as sent
    std::string lastModified;    // Last-Modified header, as sent
    std::int64_t fileTime = -1;  // ftp: the file's modification time (MDTM); -1 = unknown
    bool hasRange = false;       // a "Content-Range: bytes FIRST-LAST/TOTAL" header was read
    std::uint64_t rangeFirst = 0;
    std::int64_t rangeTotal = -1;  // -1 when the total was "*"
};

struct TransferEvents {
    // Checked before every piece and while waiting; false leaves the read loop without an error.
    std::function<bool()> keepGoing;
    // The response is in. A non-empty return stops the transfer with that error.
    std::function<std::string(const TransferResponse& response)> onResponse;
    // One received piece; false stops the transfer with a write error.
    std::function<bool(const char* data, std::size_t count)> onData;
};

struct TransferResult {
    bool ok = false;        // the body ended normally, or keepGoing turned false
    long responseCode = 0;  // last HTTP status seen
    std::string error;      // curl's message when not ok
};

TransferResult RunTransfer(const TransferRequest& request, const TransferEvents& events);

}  // namespace Strata
