/*
 * Runs one HTTP, HTTPS or FTP transfer with libcurl on the calling thread and returns when it has
 * ended. RunTransfer creates a Session that the curl callbacks share: OnHeader collects the
 * validators and the range, OnData reports the response before passing on the first bytes, and
 * OnProgress watches for cancellation and silence. What they leave in the Session then decides
 * between success, refusal, timeout and curl's own error. Keep-alive transfers also use a
 * connection cache common to the whole process.
 */
#include "assets/download_transfer.h"

#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <mutex>
#include <string_view>

#include "engine/curl_global.h"

namespace Strata {
namespace {

using Clock = std::chrono::steady_clock;
// The longest silence allowed before the response is reported, and between pieces of data after
// that. The first value also limits the time to connect.
constexpr auto kResponseTimeout = std::chrono::milliseconds(10000);
constexpr auto kReadTimeout = std::chrono::milliseconds(1000);

// Any URL starting with "ftp", in any letter case.
bool IsFtpUrl(const std::string& url) {
    constexpr std::string_view kFtp = "ftp";
    if (url.size() < kFtp.size()) return false;
    for (size_t i = 0; i < kFtp.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kFtp[i]) return false;
    return true;
}

// The connections kept open for keep-alive transfers, shared by every download worker.
class ConnectionCache {
  public:
    static CURLSH* Get() {
        static ConnectionCache* cache = new ConnectionCache;  // transfers may run at exit: never destroyed
        return cache->m_share;
    }

  private:
    ConnectionCache() {
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<ConnectionCache*>(user)->MutexOf(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<ConnectionCache*>(user)->MutexOf(data).unlock();
    }
    // One mutex for each kind of shared data, so work on the DNS cache does not wait for work on
    // the connections.
    std::mutex& MutexOf(curl_lock_data data) {
        return m_mutexes[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST];
    }

    CURLSH* m_share = nullptr;
    std::mutex m_mutexes[CURL_LOCK_DATA_LAST];
};

// The state of one transfer, handed to the curl callbacks as their user pointer. It lives on the
// stack of RunTransfer and refers to the caller's events without copying them, so nothing may keep
// it after that call.
struct Session {
    explicit Session(const TransferEvents& e) : events(e) {}
    const TransferEvents& events;
    bool isFtp = false;
    bool responded = false;
    bool stopped = false;  // keepGoing turned false
    bool timedOut = false;
    std::string refusal;  // the error onResponse stopped with
    // Moved forward by body data alone, so connecting, redirects and headers all count against
    // kResponseTimeout.
    Clock::time_point lastActivity = Clock::now();
    CURL* easy = nullptr;
    TransferResponse response;  // headers of the latest response (redirects start it over)
};

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Curl passes header lines with their line ending, so the tail loses "\r" and "\n" as well as
    // blanks.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Only `name` is lowered, so `wanted` must be given in lower case.
bool HeaderIs(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
    return true;
}

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*").
void ReadContentRange(std::string_view value, TransferResponse& r) {
    if (!value.starts_with("bytes ")) return;
    value.remove_prefix(6);
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return;
    std::uint64_t first = 0;
    const auto firstText = value.substr(0, dash);
    if (std::from_chars(firstText.data(), firstText.data() + firstText.size(), first).ec != std::errc())
        return;
    r.hasRange = true;
    r.rangeFirst = first;
    const auto totalText = value.substr(slash + 1);
    std::int64_t total = -1;
    if (std::from_chars(totalText.data(), totalText.data() + totalText.size(), total).ec == std::errc())
        r.rangeTotal = total;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<Session*>(user);
    const size_t n = size * count;
    // The data is not null-terminated, so the line is read through a view with its length.
    // Returning anything but that length would make curl abort the transfer.
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        s.response = TransferResponse{};  // a new response (after a redirect or a 100)
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (HeaderIs(name, "etag"))
        s.response.etag = std::string(value);
    else if (HeaderIs(name, "last-modified"))
        s.response.lastModified = std::string(value);
    else if (HeaderIs(name, "content-range"))
        ReadContentRange(value, s.response);
    return n;
}

// Completes the response with the status code and length (-1 when unknown) and lets onResponse
// judge it; a non-empty text refuses the transfer. It runs once, from OnData before the first
// bytes or from RunTransfer when no body came.
bool Respond(Session& s) {
    s.responded = true;
    TransferResponse& r = s.response;
    curl_off_t length = -1;
    if (!s.isFtp) curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &r.code);
    curl_easy_getinfo(s.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    r.length = length;
    if (s.isFtp) {
        curl_off_t fileTime = -1;
        curl_easy_getinfo(s.easy, CURLINFO_FILETIME_T, &fileTime);
        r.fileTime = fileTime;
    }
    s.refusal = s.events.onResponse(r);
    return s.refusal.empty();
}

// Returning less than was offered makes curl stop with a write error. `stopped` or `refusal` then
// tells RunTransfer the real cause; when onData itself declines, neither is set and curl's error
// becomes the result.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<Session*>(user);
    const size_t n = size * count;
    if (!s.events.keepGoing()) {
        s.stopped = true;
        return 0;
    }
    if (!s.responded && !Respond(s)) return 0;
    s.lastActivity = Clock::now();
    return s.events.onData(data, n) ? n : 0;
}

// Curl also calls this while no data arrives, so a cancel or a timeout takes effect on a silent
// connection. A non-zero return aborts the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& s = *static_cast<Session*>(user);
    if (!s.events.keepGoing()) {
        s.stopped = true;
        return 1;
    }
    const auto limit = s.responded ? kReadTimeout : kResponseTimeout;
    if (Clock::now() - s.lastActivity > limit) {
        s.timedOut = true;
        return 1;
    }
    return 0;
}

void Configure(CURL* easy, const TransferRequest& r, Session& s, char* errorBuffer, curl_slist*& headers) {
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for its timeouts, which does not work well with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(r.pieceSize));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
    // Progress is off by default in curl; without this OnProgress would not be called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kResponseTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
    if (s.isFtp) {
        curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);  // MDTM: the validator of an ftp file
        if (!r.ftpUser.empty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, r.ftpUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, r.ftpPassword.c_str());
        }
        if (r.offset) curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(r.offset));
        return;
    }
    if (r.keepAlive) {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_SHARE, ConnectionCache::Get());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    }
    // A status of 400 or above fails the transfer, so an error page does not reach onData as file
    // content.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // Redirects may not lead to ftp, although a request itself may start there.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "gamehost");
    if (!r.offset) return;
    // Offset 4095 becomes "4095-", from that byte to the end. Curl copies the string, so the
    // temporary may go.
    curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(r.offset) + "-").c_str());
    if (!r.ifRange.empty()) {
        // With If-Range a server whose file has changed answers with the whole file instead of a
        // range. Curl does not copy this list, so it is passed back for RunTransfer to free after
        // the transfer.
        headers = curl_slist_append(headers, ("If-Range: " + r.ifRange).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
}

std::string ErrorText(CURLcode code, const char* errorBuffer) {
    // The buffer holds the more specific message, but curl does not fill it for every error; it
    // starts zeroed so that an empty one can be recognised.
    if (errorBuffer[0]) return errorBuffer;
    return curl_easy_strerror(code);
}

}  // namespace

TransferResult RunTransfer(const TransferRequest& request, const TransferEvents& events) {
    engine::EnsureCurlGlobal();
    TransferResult result;
    Session s(events);
    s.isFtp = IsFtpUrl(request.url);
    s.easy = curl_easy_init();
    if (!s.easy) {
        result.error = "cannot start the transfer";
        return result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    Configure(s.easy, request, s, errorBuffer, headers);
    const CURLcode code = curl_easy_perform(s.easy);
    if (!s.isFtp) curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &result.responseCode);
    if (s.isFtp && !s.responded) curl_easy_getinfo(s.easy, CURLINFO_FILETIME_T, &s.response.fileTime);
    if (code == CURLE_OK && !s.responded) Respond(s);  // a response without a body
    // The order matters: a refusal or a stop also makes curl return an error code, so the causes
    // noted in the Session are tested before that code is turned into text. A transfer stopped by
    // keepGoing counts as ok, so the caller must tell it from a complete one.
    if (!s.refusal.empty())
        result.error = s.refusal;
    else if (code == CURLE_OK || s.stopped)
        result.ok = true;
    else if (s.timedOut)
        result.error = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
    else
        result.error = ErrorText(code, errorBuffer);
    curl_easy_cleanup(s.easy);
    curl_slist_free_all(headers);
    return result;
}

}  // namespace Strata
