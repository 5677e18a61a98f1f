#pragma once
// The HTTP driver: one thread that runs every HttpExchange on one libcurl multi handle, so starting,
// reading and cancelling a request never block the caller, however many requests run at once. Started on
// first use, stopped at process exit (running exchanges end as aborted, their callbacks are not called).
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef void CURLM;

namespace host {

class HttpExchange;

class HttpClient {
  public:
    static HttpClient& Shared();
    // Any thread: the driver begins the exchange at its next turn.
    void Add(std::shared_ptr<HttpExchange> exchange);

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

  private:
    HttpClient();
    void Loop();
    void BeginPending();
    void CollectFinished();
    // Ends the exchanges that were cancelled or whose headers are late; the longest wait until one may be.
    int CheckLimits();

    std::mutex m_mutex;  // guards m_pending and m_stopping
    std::vector<std::shared_ptr<HttpExchange>> m_pending;
    bool m_stopping = false;
    CURLM* m_multi = nullptr;
    std::vector<std::shared_ptr<HttpExchange>> m_running;  // driver thread only
    std::thread m_thread;
};

}  // namespace host
