#pragma once
// One HTTP request for the host or the scripts: a GET with a query string or a POST with a JSON body
// (HttpData), answered into memory, optionally unzipped, and handed to a callback on the main thread.
//
//   HttpData data(url);
//   data.SetMethod("POST");
//   data.AddPostData("action", "9");
//   HTTPRequest request(data, [](const HTTPResponse& r) { ... });
//   request.Start();
//
// The exchange runs on the HTTP driver's thread (HttpClient; Start never waits) and its result comes back
// through the queue of the dispatcher "Loom" (the registry's LoomManager, added when missing) in a later
// frame. A failed attempt is
// started again as HttpData::CheckRetryUrl decides; the callback is called once, with the first success
// or with the last failure, and dropped afterwards. The write time-out (whole seconds of `timeout`) and a
// progress poll every 0.01 s run on the UI timer service, which a ui::UIStage in the scene advances.
//
// HTTPRequest is a handle: copies share one request. A started request stays alive until its result has
// been handled even when no handle is left; Clear cancels it. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "net/http_data.h"
#include "net/http_exchange.h"
#include "net/http_response.h"

namespace host {

class HTTPRequest {
  public:
    using DoneCall = std::function<void(const HTTPResponse&)>;
    using DownloadCall = std::function<void(int64_t bytes)>;

    HTTPRequest(HttpData httpData, DoneCall callback);

    // Called every 0.01 s while a 200 answer's body is received, with the bytes received so far.
    void SetDownloadEvent(DownloadCall callback);

    // Starts an attempt with the current candidate address (a running one is cancelled first).
    void Start();
    // Clear, then Start. After the candidates were used up it starts over with the first one.
    void Retry();
    // Cancels the running attempt and its timers; no callback follows.
    void Clear();

    // The answer is a zip archive whose entries, joined, are the text.
    bool isZip() const;
    void SetIsZip(bool zipped);

    HttpData& httpData();
    const HttpData& httpData() const;
    // Progress of the running or last attempt (Start before the first).
    RequestStatus requestStatus() const;
    // The running or last attempt received its answer's headers.
    bool writeSuccess() const;

  private:
    struct Runner;
    std::shared_ptr<Runner> m_runner;
};

}  // namespace host
