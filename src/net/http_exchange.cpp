/*
 * Carries out one HTTP request as a libcurl transfer, from checking its input to handing over the
 * response. Begin validates the request and configures the easy handle; during the transfer OnSend
 * supplies the body, OnHeader waits for the final answer's headers and OnBody collects the data.
 * Finish turns the outcome into a failure text, and Complete passes the result to the callback. A
 * cancel only records a reason and wakes the driver, which then ends the transfer; m_lock settles
 * the race between a time-out and arriving headers.
 */
#include "net/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "assets/zip_utility.h"
#include "engine/curl_global.h"
#include "net/http_client.h"

namespace host {
namespace {

constexpr long kMaxRedirects = 50;

// Guards g_limits, so that an exchange copies the three limits as one consistent set.
std::mutex g_limitsLock;
HttpExchange::Limits g_limits;

// RFC 9110 token characters.
bool IsToken(std::string_view text) {
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               kExtra.find(c) != std::string_view::npos;
    });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

HttpExchange::Limits HttpExchange::limits() {
    std::lock_guard lock(g_limitsLock);
    return g_limits;
}

void HttpExchange::SetLimits(const Limits& limits) {
    std::lock_guard lock(g_limitsLock);
    g_limits = limits;
}

void HttpExchange::Start(Done done) {
    // Stored before Add, since the driver may begin and even complete the exchange before Start
    // returns.
    m_done = std::move(done);
    HttpClient::Shared().Add(shared_from_this());
}

bool HttpExchange::Begin(CURLM* multi) {
    m_status.store(RequestStatus::ReadWrite);
    m_headerDeadline = Clock::now() + std::chrono::milliseconds(m_request.timeout);
    std::string failure = Validate();
    // A cancel made while the exchange was still queued ends it here, before a handle is created.
    if (failure.empty() && m_cancel.load() != CancelReason::None)
        failure = Outcome(CURLE_ABORTED_BY_CALLBACK);
    if (failure.empty()) {
        m_easy = curl_easy_init();
        if (!m_easy)
            failure = "cannot create the HTTP client";
        else if (!Configure(m_easy, m_headers))
            failure = "invalid address";
        else if (curl_multi_add_handle(multi, m_easy) != CURLM_OK)
            failure = "cannot start the HTTP client";
    }
    if (!failure.empty()) {
        if (m_easy) curl_easy_cleanup(m_easy);
        m_easy = nullptr;
        Complete(failure);
        return false;
    }
    // A cancel that came before this point could not wake the driver, but the Check of the same
    // turn still sees its reason.
    std::lock_guard lock(m_lock);
    m_multi = multi;
    return true;
}

bool HttpExchange::Check(CURLM* multi, Clock::time_point now, int& waitMs) {
    const bool limited = m_request.timeout > 0;
    if (limited && !m_writeSuccess.load() && now >= m_headerDeadline) TimeOut();
    if (m_cancel.load() != CancelReason::None) {
        Finish(multi, CURLE_ABORTED_BY_CALLBACK);
        return true;
    }
    if (limited && !m_writeSuccess.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_headerDeadline - now);
        // One is added because the cast cuts off fractions: with 40.6 ms left the wait is 41, so
        // the poll does not end just before the deadline. The clamp needs waitMs to be at least 1
        // on entry.
        waitMs = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, waitMs));
    }
    return false;
}

void HttpExchange::Finish(CURLM* multi, int result) {
    // Comes first, as Outcome may query the easy handle that is freed below.
    const std::string failure = Outcome(result);
    {
        std::lock_guard lock(m_lock);
        m_multi = nullptr;
    }
    // The easy handle has to leave the multi handle before its cleanup, and the header list must
    // outlive the transfer.
    curl_multi_remove_handle(multi, m_easy);
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    Complete(failure);
}

void HttpExchange::Complete(const std::string& failure) {
    m_status.store(RequestStatus::Over);
    HTTPResponse response;
    response.Url = m_request.candidate;
    if (!failure.empty()) {
        response.error = "error: " + failure;
    } else {
        std::string body = std::move(m_body);
        response.responseStr =
            m_request.isZip ? ResManager::ZipUtility::ParseZipStream(body) : std::move(body);
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(std::move(response));
}

void HttpExchange::TimeOut() {
    Cancel(CancelReason::TimedOut, true);
}

void HttpExchange::Abort() {
    Cancel(CancelReason::Aborted, false);
}

void HttpExchange::Cancel(CancelReason reason, bool onlyBeforeHeaders) {
    std::lock_guard lock(m_lock);
    // The first reason wins, so an abort after a time-out still reads "time out".
    if (m_cancel.load() != CancelReason::None) return;
    // ReadRead, Reading and Over all compare as headers in, so the order of the enum values
    // matters.
    if (onlyBeforeHeaders && m_status.load() >= RequestStatus::ReadRead) return;
    m_cancel.store(reason);
    if (m_multi) curl_multi_wakeup(m_multi);
}

std::string HttpExchange::Validate() const {
    if (m_request.method.empty()) return "the request has no method";
    if (!IsToken(m_request.method)) return "invalid method";
    // The explicit length 3 brings the zero byte into the set. A line break would split the header
    // line, and a zero byte would cut it short at c_str().
    const std::string_view kLineBreaks("\r\n\0", 3);
    if (m_request.method == "POST" && m_request.contentType.find_first_of(kLineBreaks) != std::string::npos)
        return "invalid content type";
    return "";
}

bool HttpExchange::Configure(CURL* easy, curl_slist*& headers) {
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, m_request.url.c_str()) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);  // never switched off
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const Limits l = limits();
    if (l.lowSpeedBytes > 0 && l.lowSpeedSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, l.lowSpeedBytes);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, l.lowSpeedSeconds);
    }
    if (l.maxSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, l.maxSeconds * 1000L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kChunkSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpExchange::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    const std::string& method = m_request.method;
    if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        if (m_request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        } else {
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &HttpExchange::OnSend);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(m_request.body.size()));
        }
        headers = curl_slist_append(headers, ("Content-Type: " + m_request.contentType).c_str());
        headers = curl_slist_append(headers, "Expect:");  // the body goes at once, without 100-continue
        if (!headers) return false;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    } else if (method == "HEAD") {
        // Asking for HEAD through CURLOPT_CUSTOMREQUEST would leave libcurl waiting for a body.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        // Replaces just the method word; the transfer otherwise runs as a GET, and the request
        // body is not sent.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return ok;
}

// The failure text of an ended transfer, "" for a complete 200 answer.
std::string HttpExchange::Outcome(int result) {
    const auto cancelled = [this]() -> std::string {
        switch (m_cancel.load()) {
            case CancelReason::TimedOut:
                return "time out";
            case CancelReason::Aborted:
                return "Request aborted";
            case CancelReason::None:
                break;
        }
        return "";
    };
    // The order matters: a callback that refuses data makes libcurl report a write error, so the
    // cancel reason and the stored status text come before libcurl's own message.
    if (std::string text = cancelled(); !text.empty()) return text;
    if (!m_failure.empty()) return m_failure;
    if (result != CURLE_OK)
        return m_errorBuffer[0] ? std::string(m_errorBuffer)
                                : curl_easy_strerror(static_cast<CURLcode>(result));
    // An answer without a body (or a redirect that was not followed) reaches here without its headers.
    if (!m_writeSuccess.load() && !HeadersArrived()) return m_failure.empty() ? cancelled() : m_failure;
    return "";
}

bool HttpExchange::HeadersArrived() {
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    std::lock_guard lock(m_lock);
    // Checked under the lock that Cancel takes, so either the time-out or the headers win. Once a
    // reason is set, the status does not move on to ReadRead.
    if (m_cancel.load() != CancelReason::None) return false;
    m_status.store(RequestStatus::ReadRead);
    // Set before the code is judged, as a 404 meets the header time limit too; that answer then
    // fails with "StatusCode : 404".
    m_writeSuccess.store(true);
    if (code != 200) {
        m_failure = "StatusCode : " + std::to_string(code);
        return false;
    }
    m_receiving.store(true);
    return true;
}

size_t HttpExchange::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpExchange*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (self->m_writeSuccess.load()) return n;  // trailers
    if (line.starts_with("HTTP/")) {
        // Each answer of a redirect chain starts with its own status line, so a Location from the
        // previous one must not count.
        self->m_sawLocation = false;
        return n;
    }
    if (StartsWithNoCase(line, "location:")) self->m_sawLocation = true;
    if (line != "\r\n" && line != "\n") return n;
    long code = 0;
    curl_easy_getinfo(self->m_easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return n;                                                       // an interim answer
    // A 302 with Location is passed over and the next answer counts; a 304, or a 302 without
    // Location, is final and fails by its code.
    if (code >= 300 && code < 400 && code != 304 && self->m_sawLocation) return n;  // followed
    // Returning 0 instead of the length makes libcurl stop the transfer.
    return self->HeadersArrived() ? n : 0;
}

size_t HttpExchange::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpExchange*>(user);
    const size_t n = size * count;
    if (!self->m_writeSuccess.load() && !self->HeadersArrived()) return 0;
    if (!self->m_receiving.load() || self->m_cancel.load() != CancelReason::None) return 0;
    self->m_status.store(RequestStatus::Reading);
    self->m_body.append(data, n);
    // Other threads read progress from this counter; m_body belongs to the driver thread.
    self->m_received.fetch_add(n, std::memory_order_relaxed);
    return n;
}

size_t HttpExchange::OnSend(char* buffer, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpExchange*>(user);
    const std::string& body = self->m_request.body;
    const size_t n = std::min(size * count, body.size() - self->m_sent);
    std::memcpy(buffer, body.data() + self->m_sent, n);
    self->m_sent += n;
    if (self->m_sent == body.size()) {
        // Exchanged only from ReadWrite: an answer can arrive before the upload ends, and its
        // ReadRead must not be set back.
        RequestStatus expected = RequestStatus::ReadWrite;
        self->m_status.compare_exchange_strong(expected, RequestStatus::Writing);
    }
    return n;
}

}  // namespace host
