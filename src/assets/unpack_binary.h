#pragma once
// Unpacks a bundle pack "{manifest}.bin" into the bundle files beside it on a worker thread of its own,
// writing at most MaxBandwidth bytes per second, then deletes the pack. A bundle already present with
// the recorded size and CRC is not written again.
//
// The whole record index is read and checked first, so a pack that ends inside a record or holds a name
// that would leave its folder fails the operation (naming the pack and the record) before anything is
// written; a read or write that fails later fails it the same way and keeps the pack.
//
// Threads: Start(), Update() and the callbacks run on the main thread; the worker shares its progress,
// message and result through atomics and a lock. Destroying the operation stops the worker at its next
// piece and waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "assets/operation.h"

namespace Strata {

class UnpackBinary : public Operation {
  public:
    static constexpr std::size_t kReadBufferSize = 4096;
    // Bytes written per second at most; 0 = no limit.
    static inline std::atomic<std::uint64_t> MaxBandwidth{10485760};

    std::string name;  // path of the pack
    // Called on the main thread with the bundle being unpacked and the progress, once per frame while
    // either changed.
    std::function<void(const std::string& message, float progress)> updated;

    UnpackBinary() = default;
    UnpackBinary(const UnpackBinary&) = delete;
    UnpackBinary& operator=(const UnpackBinary&) = delete;
    ~UnpackBinary() override;

    // The name of the bundle being unpacked, and whether it changed since the last frame.
    std::string message() const;
    bool dirty() const { return m_shared->dirty.load(); }
    // Bytes written in the current second.
    std::uint64_t bandWidth() const { return m_shared->bandWidth.load(); }

    void Start() override;
    void Update() override;
    // Fails at once; the worker goes on unpacking, no longer throttled.
    void Cancel() override;
    std::string_view typeName() const override { return "UnpackBinary"; }

  private:
    struct Shared {
        std::atomic<bool> done{false};
        std::atomic<bool> stop{false};       // the operation is going away: end at the next piece
        std::atomic<bool> cancelled{false};  // no more throttling
        std::atomic<float> progress{0};
        std::atomic<std::uint64_t> bandWidth{0};
        std::atomic<bool> dirty{false};  // set after `message`
        mutable std::mutex mutex;
        std::string message;
        std::string error;  // set before `done`
        std::string note;   // a problem that does not fail the operation, logged on completion
    };
    static void Run(Shared& shared, const std::string& pack);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::thread m_worker;
};

}  // namespace Strata
