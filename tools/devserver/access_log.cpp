#include "devserver/access_log.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>

namespace devserver {
namespace {

// The server handles a request on one thread from routing to logging.
thread_local std::chrono::system_clock::time_point t_arrived;
thread_local std::chrono::steady_clock::time_point t_started;
thread_local bool t_marked = false;

std::string UtcTime(std::chrono::system_clock::time_point at) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

std::string Milliseconds(std::chrono::steady_clock::duration took) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fms", std::chrono::duration<double, std::milli>(took).count());
    return text;
}

// Request text as one field of the line: control characters, spaces and "%" as %XX, so a path cannot
// split the line or forge another.
std::string Field(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c <= ' ' || c == 0x7f || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A streamed body has its length announced instead of held.
std::size_t BodyBytes(const httplib::Response& res) {
    return res.body.empty() ? res.content_length_ : res.body.size();
}

}  // namespace

void MarkRequestStart() {
    t_arrived = std::chrono::system_clock::now();
    t_started = std::chrono::steady_clock::now();
    t_marked = true;
}

std::string AccessLogLine(const httplib::Request& req, const httplib::Response& res) {
    // A request refused before routing (a malformed one) was never marked: it took no time of ours.
    if (!t_marked) MarkRequestStart();
    t_marked = false;
    return AccessLogLine(req, res, t_arrived, std::chrono::steady_clock::now() - t_started);
}

std::string AccessLogLine(const httplib::Request& req, const httplib::Response& res,
                          std::chrono::system_clock::time_point arrived,
                          std::chrono::steady_clock::duration took) {
    const std::string range = req.has_header("Range") ? Field(req.get_header_value("Range")) : "-";
    return UtcTime(arrived) + " " + req.remote_addr + ":" + std::to_string(req.remote_port) + " " +
           Field(req.method) + " " + Field(req.path) + " " + range + " " + std::to_string(res.status) + " " +
           std::to_string(BodyBytes(res)) + " " + Milliseconds(took);
}

}  // namespace devserver
