#pragma once
// One HTTP exchange on libcurl, driven by the HTTP driver (HttpClient) on its thread: sends the request (a
// POST body when there is one), waits for the answer's headers, reads a 200 answer into memory in chunks
// of up to 8192 bytes and, for a zipped answer, unpacks it. Starting it only hands it to the driver, so
// the caller never waits; the main thread watches its progress and may cancel it.
//
// Time limits: `timeout` milliseconds for the headers to arrive (connect, send, wait); then the settings
// in Limits for every exchange: a transfer slower than `lowSpeedBytes` per second for `lowSpeedSeconds`
// fails ("Operation too slow ..."), and no exchange lasts longer than `maxSeconds` in all ("Operation
// timed out ..."). HTTPS certificates are checked by the platform's store. Only http and https addresses
// (also when redirected) are followed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "net/http_response.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace host {

enum class RequestStatus { Start = 0, ReadWrite = 1, Writing = 2, ReadRead = 3, Reading = 4, Over = 5 };

class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
  public:
    struct Request {
        std::string url;        // the address, with the query string for requests that are not POST
        std::string candidate;  // the candidate address, reported as the response's Url
        std::string method;     // upper case
        std::string contentType;
        std::string body;    // sent with POST
        int timeout = 5000;  // milliseconds
        bool isZip = false;
    };
    static constexpr long kChunkSize = 8192;

    // Limits of every exchange, settings of the host: read when an exchange begins. Any thread.
    struct Limits {
        long lowSpeedBytes = 100;  // bytes per second; 0 switches the low-speed limit off
        long lowSpeedSeconds = 30;
        long maxSeconds = 120;  // the whole exchange, connect to last byte; 0 for no limit
    };
    static Limits limits();
    static void SetLimits(const Limits& limits);

    using Done = std::function<void(HTTPResponse)>;

    explicit HttpExchange(Request request) : m_request(std::move(request)) {}
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Once: hands the exchange to the HTTP driver and returns at once. `done` is called once, on the
    // driver's thread, with the result (its error begins with "error: ").
    void Start(Done done);

    // Any thread.
    RequestStatus status() const { return m_status.load(); }
    bool writeSuccess() const { return m_writeSuccess.load(); }
    // A 200 answer's body is being received; `received` bytes of it so far.
    bool receiving() const { return m_receiving.load(); }
    uint64_t received() const { return m_received.load(std::memory_order_relaxed); }
    // The write time-out: cancels the exchange with "time out" unless the answer's headers have arrived.
    void TimeOut();
    // Cancels the exchange (its result reads "Request aborted").
    void Abort();

  private:
    friend class HttpClient;
    enum class CancelReason { None, TimedOut, Aborted };
    using Clock = std::chrono::steady_clock;

    // Driver thread. Begin adds the transfer to `multi`; false when it ended at once (it is then done).
    bool Begin(CURLM* multi);
    bool Owns(CURL* easy) const { return m_easy == easy; }
    // Ends a transfer that curl finished with `result`.
    void Finish(CURLM* multi, int result);
    // Ends the transfer when it was cancelled or its headers are late (true); else lowers `waitMs` to the
    // time left until its headers are late.
    bool Check(CURLM* multi, Clock::time_point now, int& waitMs);
    void Complete(const std::string& failure);

    std::string Validate() const;
    bool Configure(CURL* easy, curl_slist*& headers);
    std::string Outcome(int result);
    void Cancel(CancelReason reason, bool onlyBeforeHeaders);
    // The final answer's headers are in: status ReadRead; false (ends the transfer) unless the code is 200.
    bool HeadersArrived();

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnSend(char* buffer, size_t size, size_t count, void* user);

    const Request m_request;
    std::atomic<RequestStatus> m_status{RequestStatus::Start};
    std::atomic<bool> m_writeSuccess{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<uint64_t> m_received{0};

    std::mutex m_lock;  // guards m_cancel changes, m_multi, and the move to ReadRead against a time-out
    std::atomic<CancelReason> m_cancel{CancelReason::None};
    CURLM* m_multi = nullptr;  // the driver's, while the transfer is in it: a cancel wakes it

    // Driver thread only (m_done is set before the driver sees the exchange).
    Done m_done;
    Clock::time_point m_headerDeadline;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_body;  // the received body
    size_t m_sent = 0;   // bytes of the request body handed to libcurl
    bool m_sawLocation = false;
    std::string m_failure;
    char m_errorBuffer[256] = {};
};

}  // namespace host
