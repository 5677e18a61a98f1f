#pragma once
// One HTTP exchange on libcurl, run to its end by one worker thread: sends the request (a POST body when
// there is one), waits for the answer's headers, reads a 200 answer into memory in chunks of up to 8192
// bytes and, for a zipped answer, unpacks it. The main thread watches its progress and may cancel it.
//
// Time limits: `timeout` milliseconds for the headers to arrive (connect, send, wait), and 300 s without a
// byte while reading the body; a slow body is otherwise not limited. HTTPS certificates are checked by
// the platform's store. Only http and https addresses (also when redirected) are followed.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "net/http_response.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace host {

enum class RequestStatus { Start = 0, ReadWrite = 1, Writing = 2, ReadRead = 3, Reading = 4, Over = 5 };

class HttpExchange {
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

    explicit HttpExchange(Request request) : m_request(std::move(request)) {}
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Worker thread, once: performs the exchange and returns its result (the error begins with "error: ").
    HTTPResponse Run();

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
    enum class CancelReason { None, TimedOut, Aborted };

    std::string Perform();
    std::string Validate() const;
    bool Configure(CURL* easy, curl_slist*& headers);
    std::string Wait(CURLM* multi);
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
    CURLM* m_multi = nullptr;

    // Worker thread only.
    CURL* m_easy = nullptr;
    std::string m_body;  // the received body
    size_t m_sent = 0;   // bytes of the request body handed to libcurl
    bool m_sawLocation = false;
    std::string m_failure;
    char m_errorBuffer[256] = {};
};

}  // namespace host
