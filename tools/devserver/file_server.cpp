/*
 * Answers a request with a file below the root folder, whole or as one byte range, unless a fault
 * changes the outcome. Handle takes the fault for the path, resolves the path to a file, derives
 * the validators, settles the range and only then opens the body. Each early return leaves a
 * complete answer in the response. Size and validators are read from disk on every request, so a
 * file that changes between two requests is noticed.
 */
#include "devserver/file_server.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <string_view>
#include <system_error>

#include "devserver/byte_range.h"
#include "devserver/response_writer.h"

namespace devserver {
namespace {

void AnswerText(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain");
}

// The page a captive portal or a failing proxy answers in place of a file.
constexpr const char* kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
    "<body><h1>Bad Gateway</h1><p>The proxy could not reach the server.</p></body></html>\n";

// Validators of a file: ETag from its size and modification time, Last-Modified from that time.
struct Validators {
    std::string etag;
    std::string lastModified;
};

// A file of 10 bytes written 1.5 seconds after the epoch gets the ETag "10-1500000000" (quotes
// included), while Last-Modified drops the half second. The ETag can therefore tell apart two
// writes within one second.
Validators ValidatorsOf(const std::filesystem::path& file, uint64_t size) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    std::tm utc{};
    // gmtime_r fills the local struct; plain gmtime uses a shared buffer that other connection
    // threads could overwrite.
    gmtime_r(&seconds, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return {"\"" + std::to_string(size) + "-" + std::to_string(nanos) + "\"", date};
}

// A range is honoured only while the client's If-Range validator is still the file's.
bool RangeStillValid(const httplib::Request& req, const Validators& v) {
    // Without If-Range the range stands. Otherwise the text must equal one validator exactly; on a
    // mismatch Handle ignores Range and sends the whole file with 200.
    if (!req.has_header("If-Range")) return true;
    const std::string value = req.get_header_value("If-Range");
    return value == v.etag || value == v.lastModified;
}

}  // namespace

// Builds the path segment by segment, so "/a//./b" becomes a/b under the root. An empty root
// yields none for every path.
std::optional<std::filesystem::path> ResolveUnderRoot(const std::filesystem::path& root,
                                                      const std::string& urlPath) {
    if (root.empty() || !urlPath.starts_with('/')) return std::nullopt;
    std::filesystem::path file = root;
    std::string_view rest(urlPath);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        // ".." is refused outright, not resolved, so even "/a/../b" is not found. A NUL is refused
        // because the system calls would end the path there.
        if (segment == ".." || segment.find('\0') != std::string_view::npos) return std::nullopt;
        // The segment holds no slash, which matters because appending an absolute path with /=
        // would replace the root.
        file /= segment;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

// The fault set is held by reference and must outlive this object; switches changed while serving
// count from the next request on.
FileServer::FileServer(std::filesystem::path root, FaultSet& faults, std::shared_ptr<const StopFlag> stop)
    : m_root(std::move(root)), m_faults(faults), m_stop(std::move(stop)) {}

void FileServer::Handle(const httplib::Request& req, httplib::Response& res) {
    // Taken exactly once per request, since Take advances the counters.
    std::optional<Fault> fault = m_faults.Take(req.path);
    const Fault* active = fault ? &*fault : nullptr;
    if (AnswerLeadingFault(active, res, *m_stop)) return;

    if (active && active->htmlPage) {
        res.status = 200;
        return res.set_content(kHtmlPage, "text/html");
    }

    std::optional<std::filesystem::path> file = ResolveUnderRoot(m_root, req.path);
    // Swapped before size and validators are read, so the client sees those of the replacement.
    // The requested path must exist as well; otherwise the answer stays 404.
    if (file && active && !active->replaceWith.empty())
        file = ResolveUnderRoot(m_root, "/" + active->replaceWith);
    std::error_code error;
    uint64_t size = file ? std::filesystem::file_size(*file, error) : 0;
    if (!file || error) return AnswerText(res, 404, "not found: " + req.path);

    const Validators validators = ValidatorsOf(*file, size);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", validators.etag);
    res.set_header("Last-Modified", validators.lastModified);
    // An empty file has no last byte, and size - 1 would wrap around to the largest uint64_t.
    ByteRange range{0, size == 0 ? 0 : size - 1};
    RangeRequest kind = RangeRequest::Whole;
    if (req.has_header("Range") && RangeStillValid(req, validators))
        kind = ParseRangeHeader(req.get_header_value("Range"), size, range);
    if (kind == RangeRequest::Partial && active && active->rangeStart && *active->rangeStart < size)
        range.first = *active->rangeStart;
    if (kind == RangeRequest::Unsatisfiable) {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return AnswerText(res, 416, "range not satisfiable");
    }

    uint64_t offset = 0;
    uint64_t length = size;
    res.status = 200;
    if (kind == RangeRequest::Partial) {
        offset = range.first;
        // Both ends are inclusive: bytes 10-19 give 19 - 10 + 1 = 10 bytes.
        length = range.last - range.first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.last) + "/" + std::to_string(size));
    }
    std::string openError;
    Body body = Body::FromFile(*file, offset, length, openError);
    // The file can disappear after its size was read; 500 then replaces the status set above.
    if (!openError.empty()) return AnswerText(res, 500, openError);
    SendBody(res, std::move(body), "application/octet-stream", active, m_stop);
}

}  // namespace devserver
