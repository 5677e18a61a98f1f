#pragma once
// A bounded pool of worker threads. A job runs on an idle worker, or on a new one while fewer than
// `maxThreads` exist; otherwise it waits in the queue (first in, first out). Threads are made on demand and
// then kept for later jobs, so a long run of short jobs costs no thread per job.
//
//   engine::WorkerPool::Shared().Queue([] { ... });   // bundle loads, the dispatcher's jobs
//
// Destroying a pool drops the jobs not yet started and waits for the running ones. Any thread may queue.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
  public:
    using Job = std::function<void()>;

    explicit WorkerPool(int maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool for short jobs (bundle loads, the dispatcher's jobs); ended at process exit.
    static WorkerPool& Shared();
    // True once the shared pool is going away (process exit); long jobs poll it to end early.
    static bool Stopping();

    // False when the pool is stopping (the job is dropped).
    bool Queue(Job job);
    int maxThreads() const { return m_maxThreads; }
    // Threads made so far (they live as long as the pool).
    int threadCount() const;

  private:
    void Work();

    const int m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_workers;
    int m_idle = 0;
    bool m_stop = false;
};

}  // namespace engine
