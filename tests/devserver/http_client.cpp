/*
 * Makes HTTP requests in two ways: through libcurl, with body, headers, result code and duration
 * collected in one result, and as raw bytes over a loopback socket for exchanges that must not
 * pass through an HTTP library. In the first, the request fields become curl options, and the
 * callbacks fill the result while the transfer runs. Both calls block until the answer is
 * complete, fails or runs out of time, and both keep what had arrived by then.
 */
#include "devserver/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace devserver_test {
namespace {

// libcurl may deliver a body in several pieces, hence the append. Returning anything but the
// number of bytes received would abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    std::string line(data, size * count);
    size_t colon = line.find(':');
    // The status line and the blank line that ends the headers carry no colon and are skipped.
    // Splitting at the first colon keeps later ones in the value: "Content-Length: 10\r\n" is
    // stored as "content-length" with "10".
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // For a value of nothing but line ends the search gives npos, and npos + 1 wraps to 0, so
        // the value becomes empty.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * count;
}

}  // namespace

HttpResult Fetch(const HttpRequest& request) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    // Keeps libcurl from using signals for its time-outs, which matters when a test calls this
    // from a second thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = nullptr;
    if (request.post) {
        headers = curl_slist_append(headers, "Content-Type: application/json;charset=UTF-8");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // libcurl keeps only the pointer to the body, so the request must stay alive until the
        // transfer is over. The length is taken up to the first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody.c_str());
    }
    if (!request.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, request.range.c_str());
    if (!request.ifRange.empty()) {
        headers = curl_slist_append(headers, ("If-Range: " + request.ifRange).c_str());
        // Set again because for a GET this append creates the list; for a POST it extends the one
        // above.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    if (request.http10) curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    auto start = std::chrono::steady_clock::now();
    result.curlCode = curl_easy_perform(curl);
    result.elapsed = std::chrono::steady_clock::now() - start;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The list is freed only after the transfer, since libcurl does not copy it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

std::string RawExchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[65536];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd poller{fd, POLLIN, 0};
            // On time-out the loop ends with what has been read so far, so the caller cannot tell
            // a time-out from a close by the answer alone.
            if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) break;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

}  // namespace devserver_test
