#pragma once
// The process-wide pool of worker threads behind LoomManager::RunAsync. A job runs on an idle worker, or
// on a new one when none is idle; workers wait for later jobs and end at process exit, after the job they
// are running. Jobs not yet started at exit are dropped. Any thread may queue.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class ThreadPool {
  public:
    using Job = std::function<void()>;

    static ThreadPool& Shared();

    void Queue(Job job);
    // True once the process is exiting; long jobs poll it to end early.
    static bool Stopping();

    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

  private:
    ThreadPool() = default;
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_workers;
    int m_idle = 0;
    bool m_stop = false;
};

}  // namespace host
