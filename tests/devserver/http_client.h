#pragma once
// A plain libcurl client for the devserver tests: one request, the whole answer in memory.
#include <chrono>
#include <map>
#include <string>

namespace devserver_test {

struct HttpRequest {
    std::string url{};
    std::string postBody{};  // the body of a POST
    bool post = false;       // POST instead of GET
    std::string range{};     // "START-END" for a Range header
    bool http10 = false;
    std::string ifRange{};  // value of an If-Range header
};

struct HttpResult {
    int curlCode = 0;  // CURLE_OK = 0; CURLE_PARTIAL_FILE = 18 for a body cut short
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::chrono::steady_clock::duration elapsed{};

    std::string Header(const std::string& lowerName) const {
        auto found = headers.find(lowerName);
        return found == headers.end() ? "" : found->second;
    }
};

HttpResult Fetch(const HttpRequest& request);
inline HttpResult Get(const std::string& url) {
    return Fetch({url});
}
inline HttpResult Post(const std::string& url, const std::string& body) {
    return Fetch({url, body, true});
}

// Sends `request` as raw bytes and reads until the server closes the connection (or `timeout` passes).
std::string RawExchange(int port, const std::string& request, std::chrono::milliseconds timeout);

}  // namespace devserver_test
