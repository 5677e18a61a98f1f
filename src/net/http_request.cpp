/*
 * Runs an HTTP request with its retries from the main thread while the transfer itself happens on
 * the HTTP driver. Start builds an HttpExchange from the current HttpData and adds two timers, one
 * for the write time-out and one for progress. The driver's result comes back through the
 * dispatcher's queue to Complete, which starts the next attempt or calls the done callback.
 * HTTPRequest is a thin handle; the state lives in Runner.
 */
#include "net/http_request.h"

#include "engine/engine_log.h"
#include "engine/main_thread.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "net/loom_manager.h"
#include "ui/timers.h"

namespace host {

struct HTTPRequest::Runner : std::enable_shared_from_this<Runner> {
    Runner(HttpData data, DoneCall callback) : m_httpData(std::move(data)), m_doneCall(std::move(callback)) {}
    ~Runner();

    // False when there is no dispatcher to run it.
    bool Start();
    void Clear();
    void Complete(const std::shared_ptr<HttpExchange>& exchange, HTTPResponse response);
    void OnWriteTimeout();
    void OnProgress();
    void RemoveTimers();
    // Timer keys: one member per timer.
    const void* TimeoutKey() const { return &m_doneCall; }
    const void* ProgressKey() const { return &m_downloadCall; }

    HttpData m_httpData;
    DoneCall m_doneCall;
    DownloadCall m_downloadCall;
    bool isZip = false;
    std::shared_ptr<HttpExchange> m_exchange;  // the running attempt
    std::shared_ptr<HttpExchange> m_last;      // the running or last attempt, for its status
    std::shared_ptr<Runner> m_self;            // keeps a started request alive until its result is handled
};

HTTPRequest::Runner::~Runner() {
    if (m_exchange) m_exchange->Abort();
    RemoveTimers();
}

bool HTTPRequest::Runner::Start() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    LoomManager* loom = AppFacade::Instance().AddManager<LoomManager>(ManagerName::Loom);
    if (!loom) {
        engine::EngineLog::Error("HTTPRequest: no dispatcher \"Loom\"; the request is not started");
        return false;
    }
    if (m_exchange) m_exchange->Abort();

    HttpExchange::Request request;
    request.candidate = m_httpData.GetCurUrl();
    request.url = m_httpData.IsPost() ? request.candidate : request.candidate + m_httpData.GetSB();
    request.method = m_httpData.method();
    request.contentType = m_httpData.contentType();
    if (m_httpData.IsPost()) request.body = m_httpData.body();
    request.timeout = m_httpData.timeout();
    request.isZip = isZip;
    auto exchange = std::make_shared<HttpExchange>(std::move(request));
    m_exchange = exchange;
    m_last = exchange;
    m_self = shared_from_this();

    // The exchange runs on the HTTP driver; only its result comes back, through the dispatcher's queue.
    exchange->Start([exchange = std::weak_ptr<HttpExchange>(exchange), queue = loom->queue(),
                     runner = weak_from_this()](HTTPResponse response) {
        // The weak pointers let the result be dropped when the runner or the exchange is gone by
        // now. The locked runner also stays alive through Complete, which releases m_self.
        queue->QueueOnMainThread([exchange, runner, response = std::move(response)]() mutable {
            auto self = runner.lock();
            auto ended = exchange.lock();
            if (self && ended) self->Complete(ended, std::move(response));
        });
    });

    ui::Timers& timers = ui::Timers::Instance();
    // Integer division: 5000 gives 5 and 1500 gives 1, while the driver's own deadline keeps the
    // full 1500 ms.
    timers.Add(m_httpData.timeout() / 1000, 1, TimeoutKey(), [this] { OnWriteTimeout(); });
    // Both timers capture a plain this, so each path that lets go of the runner has to remove them
    // first.
    timers.Add(0.01, 0, ProgressKey(), [this] { OnProgress(); });
    return true;
}

void HTTPRequest::Runner::Clear() {
    RemoveTimers();
    if (m_exchange) m_exchange->Abort();
    m_exchange.reset();
    // Comes last, since this may be the reference that keeps the runner alive. The done callback
    // is not called: the aborted result no longer matches m_exchange.
    m_self.reset();
}

void HTTPRequest::Runner::Complete(const std::shared_ptr<HttpExchange>& exchange, HTTPResponse response) {
    if (exchange != m_exchange) return;  // an attempt that was cancelled or replaced
    RemoveTimers();
    // Emptied first so that Start does not abort the exchange that has just ended.
    m_exchange.reset();
    // When a new attempt cannot be started, the failure of the last one is reported instead.
    if (!response.error.empty() && m_httpData.CheckRetryUrl() && Start()) return;
    m_self.reset();  // the caller holds this runner until it returns
    DoneCall done = std::move(m_doneCall);
    m_doneCall = nullptr;
    m_downloadCall = nullptr;
    if (done) done(response);
}

void HTTPRequest::Runner::OnWriteTimeout() {
    engine::EngineLog::Log("time out");
    // Does nothing once the headers have arrived; otherwise the driver ends the attempt, and its
    // "time out" result goes through Complete like other failures.
    if (m_exchange) m_exchange->TimeOut();
}

void HTTPRequest::Runner::OnProgress() {
    if (!m_downloadCall || !m_exchange || !m_exchange->receiving()) return;
    const auto keep = shared_from_this();  // the callback may drop the last handle
    // A copy, because the callback may replace m_downloadCall while it runs.
    const DownloadCall call = m_downloadCall;
    call(static_cast<int64_t>(m_exchange->received()));
}

void HTTPRequest::Runner::RemoveTimers() {
    ui::Timers::Instance().Remove(TimeoutKey());
    ui::Timers::Instance().Remove(ProgressKey());
}

HTTPRequest::HTTPRequest(HttpData httpData, DoneCall callback)
    : m_runner(std::make_shared<Runner>(std::move(httpData), std::move(callback))) {}

void HTTPRequest::SetDownloadEvent(DownloadCall callback) {
    m_runner->m_downloadCall = std::move(callback);
}

void HTTPRequest::Start() {
    m_runner->Start();
}

void HTTPRequest::Retry() {
    m_runner->Clear();
    // Otherwise the new attempt goes on with the current candidate and the retries it has left.
    if (m_runner->m_httpData.candidatesUsedUp()) m_runner->m_httpData.RestartCandidates();
    m_runner->Start();
}

void HTTPRequest::Clear() {
    m_runner->Clear();
}

bool HTTPRequest::isZip() const {
    return m_runner->isZip;
}
// Takes effect with the next attempt, as Start copies the flag into the request.
void HTTPRequest::SetIsZip(bool zipped) {
    m_runner->isZip = zipped;
}

HttpData& HTTPRequest::httpData() {
    return m_runner->m_httpData;
}
const HttpData& HTTPRequest::httpData() const {
    return m_runner->m_httpData;
}

RequestStatus HTTPRequest::requestStatus() const {
    // m_last is kept when m_exchange is reset, so the status still reads Over after the result was
    // handled.
    return m_runner->m_last ? m_runner->m_last->status() : RequestStatus::Start;
}

bool HTTPRequest::writeSuccess() const {
    return m_runner->m_last && m_runner->m_last->writeSuccess();
}

}  // namespace host
