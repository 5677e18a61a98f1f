/*
 * Exercises a LoomManager component inside an engine whose frames the test steps by hand, so the
 * moment at which queued work runs is under its control. Two paths are covered: actions given to
 * QueueOnMainThread, at once or after a delay in game time, which wait for a Step, and jobs given
 * to RunAsync, which run on worker threads limited by maxThreads. Results of queued actions are
 * read after Step returns, while results of jobs are read after a bounded wait.
 */
#include "net/loom_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/time.h"
#include "support/log_capture.h"

namespace {
using host::LoomManager;

class LoomManagerTest : public ::testing::Test {
  protected:
    LoomManagerTest() : loom(engine.CreateNode("GameManager")->AddComponent<LoomManager>()) {}

    // Waits in real time (bounded) for worker threads.
    static bool WaitFor(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Members are built in this order and destroyed in reverse, so the log capture spans the
    // engine's whole life, and the engine exists before the constructor creates a node in it.
    testing_support::LogCapture log;
    engine::Engine engine;
    LoomManager* loom;
};

TEST_F(LoomManagerTest, ActionsFromOtherThreadsRunOnTheMainThreadAtTheNextFrameInOrder) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::pair<int, int>> ran;  // (thread, sequence), main thread only
    // Atomic because a failed check would increment it on a worker. `ran` needs no lock as long as
    // the actions run on the stepping thread.
    std::atomic<int> offMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                loom->QueueOnMainThread([&, t, i] {
                    if (!engine::IsMainThread()) ++offMain;
                    ran.emplace_back(t, i);
                });
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(ran.empty());

    engine.Step(0);
    ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(offMain.load(), 0);
    // Order is expected per queuing thread, not between threads: each thread's numbers must come
    // out as 0 to 199, however the four are interleaved.
    std::vector<int> next(kThreads, 0);
    for (const auto& [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST_F(LoomManagerTest, ActionQueuedWhileTheBatchRunsWaitsForTheNextFrame) {
    std::vector<std::string> ran;
    loom->QueueOnMainThread([&] {
        ran.push_back("first");
        loom->QueueOnMainThread([&] { ran.push_back("queued by first"); });
    });
    loom->QueueOnMainThread([&] { ran.push_back("second"); });
    engine.Step(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    engine.Step(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "queued by first"}));
}

TEST_F(LoomManagerTest, DelayedActionsRunByGameTime) {
    // Halves every step: 0.25, 0.25, 1.0 and 0.5 bring game time to 0.125, 0.25, 0.75 and 1.0.
    // These sums are exact in binary floating point, so an action must run in the very frame whose
    // time equals its due time.
    engine::Time::SetTimeScale(0.5);
    std::vector<std::string> ran;
    loom->QueueOnMainThread([&] { ran.push_back("after 1"); }, 1.0);
    loom->QueueOnMainThread([&] { ran.push_back("after 0.25"); }, 0.25);
    loom->QueueOnMainThread([&] { ran.push_back("now"); }, 0);

    engine.Step(0.25);  // game time 0.125
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    engine.Step(0.25);  // 0.25
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "after 0.25"}));
    engine.Step(1.0);  // 0.75: real time is past 1 s, game time is not
    EXPECT_EQ(ran.size(), 2u);
    engine.Step(0.5);  // 1.0
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "after 0.25", "after 1"}));
}

TEST_F(LoomManagerTest, DelayFromAWorkerCountsFromTheLastFrame) {
    engine.Step(2.0);  // game time 2
    bool ran = false;
    // Queued at game time 2, the action is due at 3: the step to 2.75 leaves it waiting and the
    // step to 3 runs it. Joining first ensures it is queued before either step.
    std::thread([&] { loom->QueueOnMainThread([&] { ran = true; }, 1.0); }).join();
    engine.Step(0.75);
    EXPECT_FALSE(ran);
    engine.Step(0.25);
    EXPECT_TRUE(ran);
}

TEST_F(LoomManagerTest, AnActionThatThrowsIsLoggedAndTheBatchGoesOn) {
    bool after = false, delayedAfter = false;
    loom->QueueOnMainThread([] { throw std::runtime_error("boom"); });
    loom->QueueOnMainThread([&] { after = true; });
    // An int carries no message, hence the "unknown exception" text. The delay sends this throw
    // through the delayed actions, with its own follower to show that they go on too.
    loom->QueueOnMainThread([] { throw 42; }, 0.1);
    loom->QueueOnMainThread([&] { delayedAfter = true; }, 0.1);
    engine.Step(0.1);
    EXPECT_TRUE(after);
    EXPECT_TRUE(delayedAfter);
    EXPECT_TRUE(log.Has("LoomManager: boom"));
    EXPECT_TRUE(log.Has("LoomManager: unknown exception"));
}

// Jobs that wait for the test, counting how many run at once.
struct HeldJobs {
    // Guards all the fields below.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int running = 0, most = 0, finished = 0;

    void Run() {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        // Waiting releases the mutex, so further jobs can enter and be counted. The time limit
        // keeps a job from hanging forever if Open is never called.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
        --running;
        ++finished;
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    int Running() {
        std::lock_guard lock(mutex);
        return running;
    }
};

TEST_F(LoomManagerTest, RunAsyncRunsAtMostEightJobsAndMakesTheCallerWait) {
    HeldJobs jobs;
    std::atomic<int> handedIn{0};
    // Two callers hand in 12 jobs together.
    std::vector<std::thread> callers;
    for (int c = 0; c < 2; ++c) {
        callers.emplace_back([&] {
            for (int i = 0; i < 6; ++i) {
                loom->RunAsync([&] { jobs.Run(); });
                ++handedIn;
            }
        });
    }
    ASSERT_TRUE(WaitFor([&] { return jobs.Running() == 8; }));
    // handedIn rises only after RunAsync returns, which can be later than the job's start. The
    // pause lets the last increments land and gives a ninth call time to get through if the limit
    // fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(handedIn.load(), 8);  // the callers wait for a free slot
    EXPECT_EQ(loom->numThreads(), 8);

    jobs.Open();
    for (auto& caller : callers) caller.join();
    // Joined callers prove only that all 12 jobs were handed in; the last ones may still be
    // running.
    ASSERT_TRUE(WaitFor([&] { return loom->numThreads() == 0; }));
    std::lock_guard lock(jobs.mutex);
    EXPECT_EQ(jobs.finished, 12);
    EXPECT_EQ(jobs.most, 8);
}

TEST_F(LoomManagerTest, AJobThatThrowsStillFreesItsSlot) {
    loom->maxThreads = 1;
    std::atomic<bool> second{false};
    loom->RunAsync([] { throw std::runtime_error("job failed"); });
    loom->RunAsync([&] { second = true; });  // waits for the first slot
    // The flag is set inside the job, before its slot is freed, so both conditions are needed to
    // know the worker is done.
    ASSERT_TRUE(WaitFor([&] { return second.load() && loom->numThreads() == 0; }));
}

TEST_F(LoomManagerTest, WorkersHandResultsBackThroughTheQueue) {
    std::vector<int> results;
    for (int i = 0; i < 20; ++i) {
        loom->RunAsync([queue = loom->queue(), i, &results] {
            queue->QueueOnMainThread([i, &results] { results.push_back(i * i); });
        });
    }
    ASSERT_TRUE(WaitFor([&] { return loom->numThreads() == 0; }));
    EXPECT_TRUE(results.empty());
    engine.Step(0);
    // Workers finish in any order. The squares grow with i, so after sorting, position i must hold
    // i * i.
    std::sort(results.begin(), results.end());
    ASSERT_EQ(results.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i], i * i);
}

}  // namespace
