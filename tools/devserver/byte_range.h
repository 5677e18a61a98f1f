#pragma once

#include <cstdint>
#include <string_view>

namespace devserver {

// The bytes [first, last] of a file, both inclusive.
struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;
};

enum class RangeRequest {
    Whole,          // no usable Range header: send the whole file
    Partial,        // one satisfiable range: send it with 206
    Unsatisfiable,  // a range that starts beyond the file: 416
};

// Reads a "Range" header value against a file of `size` bytes. Only a single "bytes=" range is honoured;
// several ranges or a malformed value give Whole, which the HTTP rules allow a server to do.
RangeRequest ParseRangeHeader(std::string_view header, uint64_t size, ByteRange& out);

}  // namespace devserver
