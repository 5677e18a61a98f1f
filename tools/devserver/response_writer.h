#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "devserver/faults.h"
#include "devserver/stop_flag.h"

namespace httplib {
struct Response;
}

namespace devserver {

// The bytes of one answer body, read piece by piece on the server's connection thread.
struct Body {
    uint64_t size = 0;
    // Copies `count` bytes starting at `offset` (relative to the body) into `out`; false on a read error.
    std::function<bool(uint64_t offset, char* out, size_t count)> read;

    static Body FromString(std::string bytes);
    // The slice [offset, offset + length) of a file; `error` is set when the file cannot be opened.
    static Body FromFile(const std::filesystem::path& file, uint64_t offset, uint64_t length,
                         std::string& error);
};

// Applies the faults that come before any content: the delay, then a status answer that replaces the
// content. Returns true when `res` is complete and the caller must not add a body.
bool AnswerLeadingFault(const Fault* fault, httplib::Response& res, const StopFlag& stop);

// Makes `res` send `body`, shaped by the body faults of `fault` (announced length, rate limit, dropped
// connection). The status and other headers are the caller's.
void SendBody(httplib::Response& res, Body body, const std::string& contentType, const Fault* fault,
              std::shared_ptr<const StopFlag> stop);

}  // namespace devserver
