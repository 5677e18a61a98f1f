// DownloadVersions with several files in flight (the content's "parallelDownloads"), on a loopback server.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "assets/bundle_records.h"
#include "assets/download.h"
#include "assets/download_versions.h"
#include "assets/operation.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/engine.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/recording_http_server.h"
#include "support/temp_dir.h"

namespace {
using namespace Strata;
namespace fs = std::filesystem;
using testing_support::Gate;
using testing_support::RecordingHttpServer;

// A repeatable pattern that both the server and the expected CRC are built from. File 1 begins
// with the bytes 13 and 20. The file number shifts the whole sequence, so mixed-up files are
// noticed, and i / 251 keeps it from simply repeating every 256 bytes.
std::string Body(int file, std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + file * 13 + i / 251) & 0xff);
    return s;
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// Polls about once a millisecond and returns false when the limit passes. The condition runs again
// on every poll, which RunToEnd uses to drive frames from inside it.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Linux lists one entry per thread of the process in this folder, so this counts the server's
// threads as well as the download pool's.
int TaskCount() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Files served at /f/N; a handler counts the requests running at once and may be held or made to fail.
class ParallelFetchTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kSize = 20000;

    void SetUp() override {
        data = dir / "data";
        fs::create_directories(data);
        Versions::DownloadDataPath = data;
        BundleRecords::Reset();
        // Four transfers may be in flight; the limits checked in the tests follow from this
        // number.
        DownloadVersions::ParallelDownloads = 4;
        Updater::EnsureCreated(engine);
        // Connections stay open for up to 100 requests or one idle second, so downloads can reuse
        // them and the port count means something.
        server.server.set_keep_alive_max_count(100);
        server.server.set_keep_alive_timeout(1);
        // The handler runs on the server's threads, often several at once, so its counters are
        // atomic and the port set has a lock. The plain settings held, failing and damaged are
        // only read here and must be set before Start.
        server.server.Get(R"(/f/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int file = std::stoi(req.matches[1]);
            const int now = ++running;
            // Raises the maximum without a lock. A failed exchange loads the current value into
            // seen, so the loop ends as soon as another request has stored one at least as large.
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) continue;
            {
                std::lock_guard lock(portsMutex);
                ports.insert(req.remote_port);
            }
            // Counted on arrival, so a request waiting at the gate is already part of
            // RequestCount.
            const int attempt = ++attempts[file];
            if (held.count(file)) {
                ++heldWaiting;
                gate.Wait();
            }
            if (file == failing) {
                // Fails only once the transfers it should cancel are in flight.
                WaitFor([this] { return heldWaiting.load() >= failAfterHeld; }, std::chrono::seconds(10));
                res.status = 404;
            } else if (file == damaged && attempt == 1) {
                // One flipped bit in the middle keeps the size right and makes only the CRC wrong,
                // and only for the first attempt, so a retry succeeds.
                std::string wrong = Body(file, kSize);
                wrong[kSize / 2] ^= 1;
                res.set_content(wrong, "application/octet-stream");
            } else {
                res.set_header("ETag", "\"f\"");
                res.set_content(Body(file, kSize), "application/octet-stream");
            }
            // Drops when the handler returns, which is before httplib has sent the body. Zero here
            // does not mean the client has everything, so tests also wait for the workers.
            --running;
        });
        server.Start();
    }
    // The gate opens first, or held handlers would block and their transfers could not end. The
    // workers must be gone before the members they depend on are destroyed, and the static
    // settings go back so that later tests are not affected.
    void TearDown() override {
        gate.Open();
        Download::ClearAllDownloads();
        EXPECT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
        Operation::ClearAll();
        DownloadVersions::ParallelDownloads = 1;
        Download::MaxRetryTimes = 3;
        BundleRecords::Reset();
        Versions::DownloadDataPath.clear();
    }

    // Queues files 0 to files - 1 with their true size and CRC and starts the operation without
    // running a frame. The callback is set before Start so that no report can be missed, and it
    // notes the frame in which each report came.
    std::shared_ptr<DownloadVersions> Start(int files) {
        auto op = std::make_shared<DownloadVersions>();
        for (int i = 0; i < files; ++i) {
            DownloadInfo info;
            info.url = server.Url("/f/" + std::to_string(i));
            info.savePath = Path(i);
            info.size = kSize;
            info.crc = Crc(Body(i, kSize));
            op->groups.push_back(info);
        }
        op->updated = [this](DownloadVersions& o) {
            reports.push_back({frame, o.progress, o.downloadedBytes, o.isDone()});
        };
        op->Start();
        return op;
    }
    // One frame of the frame driver (the Updater: the download step, then the operations).
    void Frame() {
        ++frame;
        engine.Step(1.0 / 60);
    }
    // Every poll runs one frame and then sleeps for a millisecond, so the workers get time between
    // frames. It returns false if the operation is still not done after 20 seconds.
    bool RunToEnd(const std::shared_ptr<DownloadVersions>& op) {
        return WaitFor([&] {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return op->isDone();
        });
    }
    std::string Path(int i) const { return data + "/b" + std::to_string(i); }
    int Attempts(int file) { return attempts[file].load(); }
    int RequestCount() {
        int sum = 0;
        for (auto& a : attempts) sum += a.load();
        return sum;
    }
    // A failed batch may leave neither a file under its final name nor a bundle record, not even
    // for files that had fully arrived.
    void ExpectNothingInPlace(int files) {
        for (int i = 0; i < files; ++i) {
            EXPECT_FALSE(fs::exists(Path(i))) << i;
            EXPECT_FALSE(BundleRecords::Find("b" + std::to_string(i))) << i;
        }
    }

    struct Report {
        int frame;
        float progress;
        std::uint64_t bytes;
        bool done;
    };

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    engine::Engine engine;
    RecordingHttpServer server;
    std::string data;
    std::atomic<int> running{0}, maxRunning{0}, heldWaiting{0};
    // Indexed by the file number in the URL, so a test must stay below 64 files; the largest batch
    // here has 40.
    std::atomic<int> attempts[64] = {};
    std::set<int> held;
    Gate gate;
    int failing = -1, damaged = -1;
    int failAfterHeld = 0;  // held requests the failing one waits for
    std::mutex portsMutex;
    std::set<int> ports;
    int frame = 0;
    std::vector<Report> reports;
};

TEST_F(ParallelFetchTest, FreedSlotsAreRefilledWithoutAFrameAndTheFilesMoveIntoPlaceAtTheEnd) {
    const int files = 40;
    // One request first, so the server's own threads are all there before the count starts.
    ASSERT_TRUE(httplib::Client("127.0.0.1", server.port).Get("/f/0"));
    // The warm-up request counted as an attempt for file 0. Without this reset the total would
    // pass 40 and the equality below would never hold.
    attempts[0] = 0;
    const int poolThreadsBefore = Download::WorkerThreadCount();
    const int tasksBefore = TaskCount();
    int tasksPeak = tasksBefore;
    auto op = Start(files);
    // No frame runs: every transfer still starts, from the worker of the one before it.
    ASSERT_TRUE(WaitFor([&] {
        tasksPeak = std::max(tasksPeak, TaskCount());
        return RequestCount() == files && running.load() == 0;
    }));
    EXPECT_LE(maxRunning.load(), 4);
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(fs::exists(Path(0)));  // nothing moves into place before every file has arrived
    // Waits until the workers have written what they received, since the server's counters alone
    // do not show that.
    ASSERT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
    ASSERT_TRUE(RunToEnd(op));  // the frame steps see every file arrived and move them into place
    EXPECT_EQ(op->status, OperationStatus::Success) << op->error;
    // 40 files of 20000 bytes make 800000.
    EXPECT_EQ(op->downloadedBytes, files * kSize);
    EXPECT_FLOAT_EQ(op->progress, 1);
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(fs::file_size(Path(i)), kSize) << i;
        ASSERT_TRUE(BundleRecords::Find("b" + std::to_string(i))) << i;
        EXPECT_EQ(BundleRecords::Find("b" + std::to_string(i))->crc, Crc(Body(i, kSize)));
        // The staged file must have been moved, not copied, so nothing remains under its temporary
        // name.
        EXPECT_FALSE(fs::exists(DownloadVersions::StagedPath(Path(i))));
    }
    // The update ran on the pool's threads and on kept-alive connections.
    EXPECT_LE(tasksPeak - tasksBefore, Download::WorkerThreads - poolThreadsBefore);
    EXPECT_LE(Download::WorkerThreadCount(), Download::WorkerThreads);
    // A new connection for every file would show at least 40 client ports; fewer proves that
    // connections were reused.
    EXPECT_LT(ports.size(), static_cast<std::size_t>(files));
    Frame();  // the next frame step reports every file of the batch
    EXPECT_TRUE(log.Has("Success to download " + server.Url("/f/39")));
}

TEST_F(ParallelFetchTest, UpdatedRunsEveryFrameWithProgressThatNeverGoesBack) {
    damaged = 2;  // its first answer fails the CRC check: the retry starts it over from byte 0
    // Holding file 5 keeps the batch unfinished during the first five frames, so there are reports
    // from before the end to compare.
    held = {5};
    auto op = Start(12);
    for (int i = 0; i < 5; ++i) Frame();
    gate.Open();
    ASSERT_TRUE(RunToEnd(op));
    EXPECT_EQ(op->status, OperationStatus::Success) << op->error;
    EXPECT_EQ(Attempts(2), 2);
    // Exactly one report per frame: none from Start, and none after the operation is done. Report
    // i therefore belongs to frame i + 1.
    ASSERT_EQ(static_cast<int>(reports.size()), frame);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].frame, static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_GE(reports[i].progress, reports[i - 1].progress) << "frame " << i + 1;
        }
        // Only the last report may say done, so a caller can rely on seeing the final state once.
        EXPECT_EQ(reports[i].done, i + 1 == reports.size());
    }
    EXPECT_FLOAT_EQ(reports.back().progress, 1);
    EXPECT_EQ(reports.back().bytes, 12 * kSize);
}

TEST_F(ParallelFetchTest, ARetryStaysInItsSlot) {
    damaged = 1;
    auto op = Start(10);
    ASSERT_TRUE(RunToEnd(op));
    EXPECT_EQ(op->status, OperationStatus::Success) << op->error;
    EXPECT_EQ(Attempts(1), 2);
    EXPECT_LE(maxRunning.load(), 4);
    // While file 1 waited for its retry the other three slots went on.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fs::file_size(Path(i)), kSize) << i;
    // Ten files and one repeated request for the damaged one.
    EXPECT_EQ(RequestCount(), 11);
}

TEST_F(ParallelFetchTest, TheFirstFailureCancelsTheRestAndNothingCountsAsDone) {
    // Without retries the first 404 is final and must end the whole batch.
    Download::MaxRetryTimes = 0;
    failing = 3;
    held = {0, 1, 2, 4, 5, 6};
    // Files 0 to 3 fill the four slots. File 3 answers only when the other three are waiting at
    // the gate, so the failure always meets transfers in flight. Files 4 to 6 would be requested
    // only if a slot were refilled after it.
    failAfterHeld = 3;
    auto op = Start(12);
    ASSERT_TRUE(RunToEnd(op));
    EXPECT_EQ(op->status, OperationStatus::Failed);
    EXPECT_NE(op->error.find("404"), std::string::npos) << op->error;
    EXPECT_TRUE(log.Has("Unable to complete DownloadVersions with error: " + op->error));
    // The three held transfers were cancelled; nothing after the failure started.
    gate.Open();
    ASSERT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
    Frame();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.Has("Unable to download " + server.Url("/f/" + std::to_string(i)) +
                            " with error User Cancel."))
            << i;
    // Only files 0 to 3 were ever requested; the freed slots took nothing from the remaining
    // eight.
    EXPECT_EQ(RequestCount(), 4);
    ExpectNothingInPlace(12);
}

TEST_F(ParallelFetchTest, ACancelledOperationStopsItsTransfersAndStartsNoMore) {
    held = {0, 1, 2, 3};
    auto op = Start(12);
    // All four slots have reached the server before the cancel, so it hits running transfers and
    // not queued ones.
    ASSERT_TRUE(WaitFor([&] { return running.load() == 4; }));
    Frame();
    op->Cancel();
    // The cancel takes effect in the call itself, with no frame needed. The workers end later,
    // once the gate lets their requests go.
    EXPECT_EQ(op->status, OperationStatus::Failed);
    EXPECT_EQ(op->error, "User Cancel.");
    gate.Open();
    ASSERT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
    Frame();
    // The gate is open and a frame has run, so a refill would have shown up as a fifth request.
    EXPECT_EQ(RequestCount(), 4);
    ExpectNothingInPlace(12);
}

TEST_F(ParallelFetchTest, ClearingTheDownloadsFailsTheOperation) {
    held = {0, 1, 2, 3};
    auto op = Start(8);
    ASSERT_TRUE(WaitFor([&] { return running.load() == 4; }));
    Frame();
    // Here the transfers are cancelled underneath the operation, which only finds out in a
    // following frame step and takes over their error.
    Download::ClearAllDownloads();
    gate.Open();
    ASSERT_TRUE(RunToEnd(op));
    EXPECT_EQ(op->status, OperationStatus::Failed);
    EXPECT_EQ(op->error, "User Cancel.");
    ASSERT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
    EXPECT_EQ(RequestCount(), 4);
    ExpectNothingInPlace(8);
}

TEST_F(ParallelFetchTest, OneAtATimeStartsTheNextFileInTheStepThatSeesThePreviousDone) {
    DownloadVersions::ParallelDownloads = 1;
    auto op = Start(6);
    // With one slot the operation exposes its current transfer, and Start has already begun it.
    ASSERT_TRUE(op->download);
    EXPECT_NE(op->download->status(), DownloadStatus::Wait);  // the first transfer began with the operation
    int frames = 0;
    // A file leaves groups in the step that sees it done, so six files take exactly six frames;
    // the limit of 10 stops a stuck run.
    while (!op->groups.empty() && frames < 10) {
        // Each frame waits for the transfer in flight, so every frame step sees one file done.
        ASSERT_TRUE(WaitFor([&] { return op->download && op->download->isDone(); }));
        Frame();
        ++frames;
        EXPECT_EQ(op->groups.empty(), frames == 6);
        if (!op->groups.empty()) {
            EXPECT_NE(op->download->status(), DownloadStatus::Wait) << "started in the same step";
        }
    }
    EXPECT_EQ(frames, 6);
    // An empty list does not yet mean done, so frames continue until the operation reports its
    // end.
    ASSERT_TRUE(RunToEnd(op));
    EXPECT_EQ(op->status, OperationStatus::Success) << op->error;
    EXPECT_EQ(RequestCount(), 6);
    EXPECT_EQ(maxRunning.load(), 1);
}

}  // namespace
