#pragma once
// The access log of the HTTP server (`--access-log FILE`), one line per request:
//
//   2026-12-25T08:40:01.123Z 127.0.0.1:50312 GET /Android/lua bytes=0-99 206 100 3.2ms
//
// time (UTC), client address and port, method, path, the Range header ("-" without one), status, the
// body's length in bytes and the time from the request's arrival to the end of its answer.
#include <chrono>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// Marks the arrival of the request the calling thread starts to handle.
void MarkRequestStart();

// The line of `req` answered by `res`, timed from the last MarkRequestStart of this thread.
std::string AccessLogLine(const httplib::Request& req, const httplib::Response& res);

// The line for the given moments (the tests' fixed clock).
std::string AccessLogLine(const httplib::Request& req, const httplib::Response& res,
                          std::chrono::system_clock::time_point arrived,
                          std::chrono::steady_clock::duration took);

}  // namespace devserver
