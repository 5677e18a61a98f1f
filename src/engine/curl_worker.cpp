/*
 * Runs web transfers on one thread, which drives them all through a single libcurl multi handle.
 * Add queues a transfer under the lock and wakes the thread; the loop then starts what is queued,
 * lets libcurl move data, and finishes transfers that have ended or been aborted. Callbacks update
 * the shared counters as data arrives, and Finish publishes the result. Other threads touch only
 * the queue, the stop flag and the wake-up call, while the running map belongs to the worker.
 */
#include "engine/curl_worker.h"

#include <curl/curl.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "engine/curl_global.h"

namespace engine {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kMaxRedirects = 32;
constexpr int kPollMilliseconds = 1000;

// One running transfer as the worker sees it.
struct Running {
    std::shared_ptr<WebTransfer> transfer;
    CURL* easy = nullptr;
    std::string body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Called by libcurl for each piece of the body. A return value other than the piece's size makes
// libcurl fail the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Running*>(user);
    const size_t n = size * count;
    WebTransfer& t = *r->transfer;
    if (t.file) {
        if (std::fwrite(data, 1, n, t.file) != n) return 0;  // ends the transfer with a write error
    } else {
        r->body.append(data, n);
    }
    t.received.fetch_add(n, std::memory_order_relaxed);
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto* r = static_cast<Running*>(user);
    // libcurl reports 0 while the length is unknown, so the stored total is left alone then.
    if (total > 0) r->transfer->total.store(static_cast<uint64_t>(total), std::memory_order_relaxed);
    // Any value but 0 makes libcurl end the transfer.
    return r->transfer->aborted.load() ? 1 : 0;
}

// The handle keeps the address of `r` and of its error buffer, so the Running must stay at one
// place in memory until the handle is cleaned up. StartPending holds it by unique_ptr for that:
// moving the pointer into the map does not move the object.
CURL* MakeEasy(Running& r) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, r.transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
    // Keeps libcurl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);  // an HTTP error status is a failed request, no body
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // The platform's certificate store decides; never switched off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "gamehost");
    return easy;
}

std::string ErrorText(const Running& r, CURLcode code) {
    // Asked first, so an abort gives the same text whichever error code libcurl ended with.
    if (r.transfer->aborted.load()) return "Request aborted";
    if (r.errorBuffer[0]) return r.errorBuffer;
    return curl_easy_strerror(code);
}

// Closes the target, hands the result over and marks the transfer done.
void Finish(Running& r, CURLcode code) {
    WebTransfer& t = *r.transfer;
    long status = 0;
    curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
    t.responseCode.store(status);
    std::string error = code == CURLE_OK && !t.aborted.load() ? std::string() : ErrorText(r, code);
    if (t.file) {
        // Closing flushes buffered data, so a full disk may show only here. The file is closed
        // before it is removed, since some platforms refuse to delete an open file.
        if (std::fclose(t.file) != 0 && error.empty()) error = t.savePath + ": cannot write file";
        t.file = nullptr;
        if (!error.empty()) std::remove(t.savePath.c_str());
    }
    // Makes progress end at the full amount even when no length was sent: 5000 bytes received with
    // a total of 0 become 5000 of 5000.
    if (error.empty()) t.total.store(t.received.load());
    {
        std::lock_guard lock(t.mutex);
        t.body = std::move(r.body);
        t.error = std::move(error);
    }
    // Comes last: a reader that loads `done` with acquire order and sees true also sees the result
    // and counters written above.
    t.done.store(true, std::memory_order_release);
}

}  // namespace

struct CurlWorker::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<WebTransfer>> pending;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Running>> running;  // worker thread only
    std::thread thread;

    void Loop();
    void StartPending();
    void CollectFinished();
    void DropAborted();
};

void CurlWorker::State::StartPending() {
    std::vector<std::shared_ptr<WebTransfer>> added;
    {
        std::lock_guard lock(mutex);
        // Swapping keeps the lock short, so Add does not wait while handles are set up.
        added.swap(pending);
    }
    for (auto& transfer : added) {
        auto r = std::make_unique<Running>();
        r->transfer = std::move(transfer);
        r->easy = MakeEasy(*r);
        if (!r->easy || curl_multi_add_handle(multi, r->easy) != CURLM_OK) {
            std::strncpy(r->errorBuffer, "cannot start the transfer", CURL_ERROR_SIZE - 1);
            Finish(*r, CURLE_FAILED_INIT);
            if (r->easy) curl_easy_cleanup(r->easy);
            continue;
        }
        CURL* easy = r->easy;
        running[easy] = std::move(r);
    }
}

void CurlWorker::State::CollectFinished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = running.find(msg->easy_handle);
        if (it == running.end()) continue;
        // Copied before the handle is removed, because removal invalidates the message.
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi, it->first);
        Finish(*it->second, code);
        curl_easy_cleanup(it->first);
        running.erase(it);
    }
}

// Ends aborted transfers for which libcurl has not called OnProgress since the abort, such as
// stalled ones.
void CurlWorker::State::DropAborted() {
    for (auto it = running.begin(); it != running.end();) {
        if (!it->second->transfer->aborted.load()) {
            ++it;
            continue;
        }
        curl_multi_remove_handle(multi, it->first);
        Finish(*it->second, CURLE_ABORTED_BY_CALLBACK);
        curl_easy_cleanup(it->first);
        it = running.erase(it);
    }
}

void CurlWorker::State::Loop() {
    while (true) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        StartPending();
        int active = 0;
        curl_multi_perform(multi, &active);
        CollectFinished();
        DropAborted();
        // Sleeps until there is socket activity, a wake-up or the time limit. A wake-up sent
        // before the call is remembered and makes it return at once, so an Add during this turn is
        // not left waiting.
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    // Transfers still running at shutdown are finished as aborted, so their `done` is set too.
    for (auto& [easy, r] : running) r->transfer->aborted.store(true);
    DropAborted();
}

CurlWorker& CurlWorker::Instance() {
    static CurlWorker worker;
    return worker;
}

CurlWorker::CurlWorker() : m_state(std::make_unique<State>()) {
    EnsureCurlGlobal();
    m_state->multi = curl_multi_init();
    // The thread uses the multi handle and the raw state pointer, so the handle is made before it
    // starts and the destructor joins it before freeing either.
    m_state->thread = std::thread([s = m_state.get()] { s->Loop(); });
}

CurlWorker::~CurlWorker() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    Wake();
    m_state->thread.join();
    curl_multi_cleanup(m_state->multi);
}

void CurlWorker::Add(std::shared_ptr<WebTransfer> transfer) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->pending.push_back(std::move(transfer));
    }
    Wake();
}

void CurlWorker::Wake() {
    curl_multi_wakeup(m_state->multi);
}

}  // namespace engine
