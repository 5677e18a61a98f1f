/*
 * Drives HTTP exchanges on one background thread with one libcurl multi handle. Add queues an
 * exchange from any thread; each turn of the loop begins what is queued, lets libcurl move data,
 * finishes what libcurl reports as done and ends what was cancelled or is late. The running list
 * belongs to the driver thread, so the mutex covers just the pending list and the stop flag.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "engine/curl_global.h"
#include "net/http_exchange.h"

namespace host {
namespace {
// Longest wait of one turn; a new exchange or a cancel wakes the driver at once.
constexpr int kPollMilliseconds = 250;
}  // namespace

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    engine::EnsureCurlGlobal();
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { Loop(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Cuts a waiting poll short so that the loop sees m_stopping; the multi handle may be freed
    // only after the join.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    curl_multi_cleanup(m_multi);
}

void HttpClient::Add(std::shared_ptr<HttpExchange> exchange) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(exchange));
    }
    curl_multi_wakeup(m_multi);
}

void HttpClient::BeginPending() {
    std::vector<std::shared_ptr<HttpExchange>> added;
    {
        std::lock_guard lock(m_mutex);
        // Begin can run a failed exchange's callback, so it is called outside the lock: an Add
        // from that callback would lock m_mutex again.
        added.swap(m_pending);
    }
    for (auto& exchange : added)
        if (exchange->Begin(m_multi)) m_running.push_back(std::move(exchange));
}

void HttpClient::CollectFinished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        // Copied now, since Finish removes the easy handle and msg is not valid after that.
        const CURLcode result = msg->data.result;
        const auto it = std::find_if(m_running.begin(), m_running.end(),
                                     [easy](const auto& exchange) { return exchange->Owns(easy); });
        if (it == m_running.end()) continue;
        const std::shared_ptr<HttpExchange> exchange = std::move(*it);
        m_running.erase(it);
        exchange->Finish(m_multi, result);
    }
}

int HttpClient::CheckLimits() {
    int waitMs = kPollMilliseconds;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_running, [&](const auto& exchange) { return exchange->Check(m_multi, now, waitMs); });
    return waitMs;
}

void HttpClient::Loop() {
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) break;
        }
        BeginPending();
        int active = 0;
        curl_multi_perform(m_multi, &active);
        CollectFinished();
        const int waitMs = CheckLimits();
        curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }
    // Process exit: what still runs ends as aborted.
    BeginPending();
    // Abort only marks them; the CheckLimits below then finishes each one and frees its handles.
    for (auto& exchange : m_running) exchange->Abort();
    CheckLimits();
}

}  // namespace host
