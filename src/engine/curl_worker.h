#pragma once
// The web worker: one thread that runs every HTTP(S) request of WebRequest through a libcurl multi handle.
// A request hands in a WebTransfer; the worker keeps its atomic counters current while it runs and, at the
// end, stores the result under the transfer's lock before it sets `done`. Started on first use, stopped at
// process exit.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

struct WebTransfer {
    std::string url;
    std::string savePath;       // to-file requests: the target, removed again when the request fails
    std::FILE* file = nullptr;  // to-file requests: the open target, owned by the worker once handed in
    std::atomic<bool> done{false};
    std::atomic<bool> aborted{false};
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> total{0};  // 0 while the length is unknown
    std::atomic<long> responseCode{0};

    std::mutex mutex;  // guards the result below once the worker hands it over
    std::string body;
    std::string error;
};

class CurlWorker {
  public:
    static CurlWorker& Instance();
    // Queues a transfer; the worker starts it at its next turn.
    void Add(std::shared_ptr<WebTransfer> transfer);
    // Makes the worker look at its transfers now (after an abort).
    void Wake();

    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

  private:
    CurlWorker();
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace engine
