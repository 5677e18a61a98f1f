#pragma once
// Holds a server handler (or any other thread) until the test opens it. The wait is bounded, so a failing
// test cannot hang the server it runs.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
};

}  // namespace testing_support
