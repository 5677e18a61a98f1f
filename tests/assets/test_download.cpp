/*
 * Runs downloads against small local HTTP, HTTPS and FTP servers and checks queueing, resuming,
 * retries, verification, pausing and limits. Worker threads transfer the bytes, while Frame()
 * steps the engine and calls UpdateDownloads(), which completes finished downloads, runs their
 * callbacks and starts waiting ones on the test's thread. Data goes into a partial file with a
 * validator file beside it, and reaches its final name only after the checks pass. The queue, the
 * limits and the credentials are static, so what one test leaves there is seen by the next.
 */
#include "assets/download.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/engine.h"
#include "support/ftp_server.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/recording_http_server.h"
#include "support/self_signed_certificate.h"
#include "support/temp_dir.h"

namespace {
using namespace Strata;
using testing_support::LogCapture;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The i / 7 term keeps the data from repeating every 256 bytes: with seed 1, byte 0 is 17 and byte
// 256 is 53. A resume that joins the parts at the wrong offset therefore changes the content.
// Another seed gives other bytes of the same length.
std::string Pattern(size_t size, unsigned seed = 1) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7 + seed * 17) & 0xff);
    return s;
}

// Uses zlib directly, so the expected value does not come from the code under test.
std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Waits on worker threads (real I/O, not a frame effect).
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds passes at once. It is
    // called again about every millisecond, which RunUntilCompleted uses to step a frame each
    // time.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using testing_support::FtpServer;
using testing_support::Gate;
using testing_support::RawHttpServer;
using testing_support::RecordingHttpServer;

// Download keeps its lists and limits in static members, so the fixture has to clean them up after
// each test, not just drop its own members.
class DownloadTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Download::ClearAllDownloads();
        // Clearing does not join the workers. Waiting here keeps them from running on while the
        // engine, the log and the folder are destroyed.
        EXPECT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
        // The values the other tests count on: 3 retries make four attempts, and the eleventh of
        // eleven requests has to wait.
        Download::MaxRetryTimes = 3;
        Download::MaxBandwidth = 0;
        Download::MaxDownloads = 10;
    }
    // One frame of the download driver on the manual clock.
    void Frame(double seconds = 1.0 / 30) {
        engine.Step(seconds);
        Download::UpdateDownloads();
    }
    // Steps frames until the download has completed (left the running list).
    bool RunUntilCompleted(const Download::Ptr& d) {
        return WaitFor([&] {
            Frame();
            const auto& running = Download::Progressing();
            // isDone() alone is not enough: the worker sets it before the callback has run. Only a
            // frame step takes the download off the running list.
            return d->isDone() && std::find(running.begin(), running.end(), d) == running.end();
        });
    }

    engine::Engine engine;
    LogCapture log;
    TempDir dir;
};

TEST_F(DownloadTest, FetchesChecksAndCompletesOnTheMainThread) {
    const std::string body = Pattern(100000);
    RecordingHttpServer s;
    s.Serve("/a.bin", body);
    s.Start();

    // A plain int will do, because callbacks run inside Frame() on this thread and not on the
    // worker.
    int calls = 0;
    auto d = Download::DownloadAsync(
        s.Url("/a.bin"), dir / "a.bin",
        [&](Download& done) {
            ++calls;
            EXPECT_EQ(done.status(), DownloadStatus::Success);
        },
        body.size(), Crc(body));
    // Fewer than MaxDownloads run: the transfer starts at once, without waiting for a frame step.
    EXPECT_EQ(d->status(), DownloadStatus::Progressing);
    EXPECT_TRUE(Download::Prepared().empty());
    EXPECT_EQ(Download::Progressing().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return d->isDone(); }));
    EXPECT_EQ(calls, 0);  // the worker finished; the callback waits for the frame step
    // A whole second passes on the manual clock, so the bandwidth sample equals the body's size.
    Frame(1.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->progress(), 1.0f);
    EXPECT_EQ(ReadFile(dir / "a.bin"), body);
    EXPECT_TRUE(log.Has("Success to download " + s.Url("/a.bin")));
    EXPECT_EQ(Download::TotalBandwidth(), static_cast<std::int64_t>(body.size()));  // sampled after 1 s
    EXPECT_EQ(Download::TotalSize(), body.size());
    EXPECT_FALSE(Download::Working());
    Frame();  // nothing runs any more: the batch is forgotten
    EXPECT_TRUE(Download::Cache().empty());
    // The server notes one entry per request, and an empty string stands for a request without a
    // Range header.
    EXPECT_EQ(s.RangesOf("/a.bin"), std::vector<std::string>{""});
}

TEST_F(DownloadTest, StartsFromWhatIsOnDisk) {
    const std::string body = Pattern(5000);
    RecordingHttpServer s;
    s.Serve("/f", body);
    s.Start();
    struct Case {
        const char* name;
        std::string onDisk;
        // 0 means that no size is recorded and the server's length is used.
        std::uint64_t size;
        // An empty list means no request at all, while a list with one empty string means one
        // request for the whole file.
        std::vector<std::string> ranges;
    };
    // A resume asks again for the last byte it has: 1000 bytes on disk cover 0 to 999, so the
    // range starts at 999. For a single byte that start would be 0, which is simply the whole
    // file. Without a validator nothing shows that the partial file belongs to the same content,
    // so it is not resumed.
    const Case cases[] = {
        {"complete file is not fetched again", body, body.size(), {}},
        {"partial file of 1000 bytes resumes at byte 999", body.substr(0, 1000), body.size(), {"bytes=999-"}},
        {"partial file with the size taken from the server", body.substr(0, 1000), 0, {"bytes=999-"}},
        {"empty file is fetched from the start", "", body.size(), {""}},
        {"one byte is fetched from the start", body.substr(0, 1), body.size(), {""}},
        {"partial file without a validator is fetched from the start",
         body.substr(0, 1000),
         body.size(),
         {""}},
        {"complete file whose content differs is fetched again", Pattern(5000, 2), body.size(), {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.requests.clear();
        s.ifRanges.clear();
        const std::string path = dir / "f";
        // The previous case left a finished file here, which would otherwise be accepted without a
        // request.
        fs::remove(path);
        fs::remove(Download::PartialPath(path));
        fs::remove(Download::ValidatorPath(path));
        const bool whole = c.onDisk.size() == body.size();
        // Content of the full length goes under the final name, right or wrong; shorter content
        // goes into the partial file.
        dir.Write(whole ? "f" : "f.part", c.onDisk);
        // The case without a validator is picked by the start of its name, so renaming it changes
        // what is tested.
        if (!whole && !std::string(c.name).starts_with("partial file without"))
            dir.Write("f.part.validator", "\"v1\"");
        auto d = Download::DownloadAsync(s.Url("/f"), path, {}, c.size, Crc(body));
        ASSERT_TRUE(RunUntilCompleted(d));
        EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
        // Counts the bytes already on disk too, not just those that arrived in this run.
        EXPECT_EQ(d->downloadedBytes(), body.size());
        EXPECT_EQ(d->size(), body.size());
        EXPECT_EQ(ReadFile(path), body);
        EXPECT_EQ(s.RangesOf("/f"), c.ranges);
        EXPECT_FALSE(fs::exists(Download::PartialPath(path)));
        EXPECT_FALSE(fs::exists(Download::ValidatorPath(path)));
        // Only for a resume: the stored validator goes along as If-Range, so a server whose file
        // has changed can answer with the whole file.
        if (!c.ranges.empty() && !c.ranges[0].empty()) {
            EXPECT_EQ(s.IfRangesOf("/f")[0], "\"v1\"");
        }
        // An extra frame empties the finished batch. Otherwise the next case's request for the
        // same URL could be joined to the old download.
        Frame();
    }
}

TEST_F(DownloadTest, AResumedBigFilesCrcCoversThePartOnDiskAndTheBytesThatArrive) {
    const std::string body = Pattern(6 << 20, 3);
    RecordingHttpServer s;
    s.Serve("/big", body);
    s.Start();
    // 5 << 19 is 2621440, so kept is 2621563 and the resume asks for "bytes=2621562-".
    const std::size_t kept = (5 << 19) + 123;  // 2.5 MiB and a bit on disk
    std::string damaged = body.substr(0, kept);
    // Byte 1000 lies far before the resumed range, so it is not fetched again. Only a CRC that
    // also covers the kept part can notice it.
    damaged[1000] ^= 0x40;
    struct Case {
        const char* name;
        std::string onDisk;
        std::vector<std::string> ranges;
        int retries;
    };
    const std::string resume = "bytes=" + std::to_string(kept - 1) + "-";
    // In the second case the resume delivers the right length but the wrong CRC. The partial file
    // is then given up, so the retry sends no range.
    const Case cases[] = {
        {"the CRC of the resumed file is the whole file's", body.substr(0, kept), {resume}, 0},
        {"a damaged byte kept on disk fails the check; the retry starts over", damaged, {resume, ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.requests.clear();
        const std::string path = dir / "big.bin";
        fs::remove(path);
        dir.Write("big.bin.part", c.onDisk);
        dir.Write("big.bin.part.validator", "\"v1\"");
        auto d = Download::DownloadAsync(s.Url("/big"), path, {}, body.size(), Crc(body));
        ASSERT_TRUE(RunUntilCompleted(d));
        EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
        EXPECT_EQ(d->retryTimes(), c.retries);
        EXPECT_EQ(s.RangesOf("/big"), c.ranges);
        // EXPECT_EQ would print both strings of 6 MiB on a mismatch.
        EXPECT_TRUE(ReadFile(path) == body);
        Frame();
    }
}

TEST_F(DownloadTest, ARunningTransferKeepsItsValidatorOnDiskOnceThePartialFileIsWorthResuming) {
    struct Case {
        const char* name;
        std::size_t size;
        bool validatorWhileRunning;
    };
    const Case cases[] = {
        {"200 KiB held at half: a kill would resume it", 200 * 1024, true},
        {"40 KiB held at half: a kill would start it over", 40 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Pattern(c.size, 5);
        // Declared before the server, so it outlives the server and the handler that refers to it.
        Gate gate;
        RecordingHttpServer s;
        s.server.Get("/held", [&](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", "\"held\"");
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Holds the transfer with exactly half sent, because both
                                         // halves are whole multiples of 4096: 102400 bytes are 25
                                         // pieces and 20480 bytes are 5. The wait below for half
                                         // the body can therefore be met while the gate is closed.
                                         if (offset >= body.size() / 2) gate.Wait();
                                         return sink.write(body.data() + offset,
                                                           std::min<size_t>(length, 4096));
                                     });
        });
        s.Start();
        const std::string path = dir / "held.bin";
        auto d = Download::DownloadAsync(s.Url("/held"), path, {}, body.size(), Crc(body));
        ASSERT_TRUE(WaitFor([&] { return d->downloadedBytes() >= body.size() / 2; }));
        EXPECT_EQ(fs::exists(Download::ValidatorPath(path)), c.validatorWhileRunning);
        gate.Open();
        ASSERT_TRUE(RunUntilCompleted(d));
        EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
        EXPECT_FALSE(fs::exists(Download::ValidatorPath(path)));
        fs::remove(path);
    }
}

TEST_F(DownloadTest, DroppedConnectionResumesFromThePartialFile) {
    const std::string body = Pattern(200000);
    // Atomic because the handler runs on the server's threads.
    std::atomic<int> attempts{0};
    RecordingHttpServer s;
    s.server.Get("/drop", [&](const httplib::Request&, httplib::Response& res) {
        const bool drop = attempts++ == 0;
        res.set_header("Last-Modified", "Thu, 24 Dec 2026 10:00:00 GMT");
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&body, drop](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // Returning false ends the response early. In pieces of 8192,
                                     // offset 98304 is still below 100000 and is sent; at 106496
                                     // the connection is dropped.
                                     if (drop && offset >= body.size() / 2) return false;  // hang up
                                     return sink.write(body.data() + offset, std::min<size_t>(length, 8192));
                                 });
    });
    s.Start();

    auto d = Download::DownloadAsync(s.Url("/drop"), dir / "drop.bin", {}, body.size(), Crc(body));
    ASSERT_TRUE(RunUntilCompleted(d));
    EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
    EXPECT_EQ(d->error(), "");  // the first attempt's error went with the success
    EXPECT_EQ(d->retryTimes(), 1);
    EXPECT_EQ(ReadFile(dir / "drop.bin"), body);
    const auto ranges = s.RangesOf("/drop");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "");
    EXPECT_TRUE(ranges[1].starts_with("bytes=")) << ranges[1];
    // substr(6) skips "bytes=" and stoul stops at the dash. Only a start above 0 is required,
    // since how much arrived before the drop is not fixed.
    EXPECT_GT(std::stoul(ranges[1].substr(6)), 0u);
    EXPECT_EQ(s.IfRangesOf("/drop")[1], "Thu, 24 Dec 2026 10:00:00 GMT");  // no ETag: the date validates
}

TEST_F(DownloadTest, CrcThatNeverMatchesFailsAfterFourAttempts) {
    const std::string body = Pattern(3000);
    RecordingHttpServer s;
    s.Serve("/crc", body);
    s.Start();
    // Flipping one bit gives a value that is sure to differ from the true CRC.
    const std::uint32_t wrong = Crc(body) ^ 1u;

    int calls = 0;
    auto d = Download::DownloadAsync(
        s.Url("/crc"), dir / "crc.bin", [&](Download&) { ++calls; }, body.size(), wrong);
    ASSERT_TRUE(RunUntilCompleted(d));
    const std::string expected =
        "download crc " + std::to_string(Crc(body)) + " mismatch " + std::to_string(wrong);
    EXPECT_EQ(d->status(), DownloadStatus::Failed);
    EXPECT_EQ(d->error(), expected);
    // The first attempt is not counted as a retry, so 3 retries go with the four requests below.
    EXPECT_EQ(d->retryTimes(), 3);
    EXPECT_EQ(s.RangesOf("/crc"), std::vector<std::string>(4, ""));  // deleted each time: from scratch
    EXPECT_FALSE(fs::exists(dir / "crc.bin"));
    // The callback and the error line come once, after the last attempt, not once per attempt.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Count("Unable to download " + s.Url("/crc") + " with error " + expected), 1);
}

TEST_F(DownloadTest, FewerBytesThanRecordedIsRetriedAndThePartialFileStays) {
    const std::string body = Pattern(1000);
    RecordingHttpServer s;
    s.Serve("/short", body);
    s.Start();
    // Two attempts lead to three requests: the first fetches all 1000 bytes, and the second tries
    // a resume from 999 and then starts over.
    Download::MaxRetryTimes = 1;

    auto d = Download::DownloadAsync(s.Url("/short"), dir / "short.bin", {}, 1500, 0);
    ASSERT_TRUE(RunUntilCompleted(d));
    EXPECT_EQ(d->status(), DownloadStatus::Failed);
    EXPECT_EQ(d->error(), "download size 1000 mismatch 1500");
    // The resume's answer names the server's length, not the expected one: read again from byte 0.
    EXPECT_EQ(s.RangesOf("/short"), (std::vector<std::string>{"", "bytes=999-", ""}));
    EXPECT_FALSE(fs::exists(dir / "short.bin"));                          // never put in place
    EXPECT_EQ(ReadFile(Download::PartialPath(dir / "short.bin")), body);  // the partial file stays
}

TEST_F(DownloadTest, WithoutAnnouncedLengthTheBodyIsReadAndTheSizeCheckDecides) {
    const std::string body = Pattern(20000);
    // With no Content-Length, an HTTP/1.0 body ends where the connection closes, so the client
    // cannot tell from the headers whether it got everything.
    RawHttpServer s("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + body);
    Download::MaxRetryTimes = 0;
    struct Case {
        const char* name;
        std::uint64_t size;
        DownloadStatus status;
        std::string error;
    };
    const Case cases[] = {
        {"recorded size matches", body.size(), DownloadStatus::Success, ""},
        {"no recorded size: what arrived", 0, DownloadStatus::Success, ""},
        {"recorded size differs", body.size() + 5, DownloadStatus::Failed,
         "download size 20000 mismatch 20005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "n.bin");
        fs::remove(Download::PartialPath(dir / "n.bin"));
        // A CRC of 0 means that none is checked, which leaves the size as the only test.
        auto d = Download::DownloadAsync(s.Url("/n"), dir / "n.bin", {}, c.size, 0);
        ASSERT_TRUE(RunUntilCompleted(d));
        EXPECT_EQ(d->status(), c.status);
        EXPECT_EQ(d->error(), c.error);
        const bool ok = c.status == DownloadStatus::Success;
        // The body is complete in each case; the size check only decides whether it gets its final
        // name or stays in the partial file.
        EXPECT_EQ(ReadFile(ok ? dir / "n.bin" : Download::PartialPath(dir / "n.bin")), body);
        Frame();
    }
}

TEST_F(DownloadTest, RangeIgnoredByTheServerRewritesTheFileFromTheStart) {
    const std::string body = Pattern(4000);
    RawHttpServer s("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + body);
    const std::string path = dir / "r.bin";
    // If the body were added behind this text, the size and the CRC would both be wrong.
    dir.Write("r.bin.part", "junk that is not the start of the body");
    dir.Write("r.bin.part.validator", "\"v1\"");

    auto d = Download::DownloadAsync(s.Url("/r"), path, {}, body.size(), Crc(body));
    ASSERT_TRUE(RunUntilCompleted(d));
    EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
    EXPECT_EQ(ReadFile(path), body);
    // The 200 answer to the range request is itself used as the whole file; no second request is
    // made.
    EXPECT_EQ(s.served.load(), 1);
}

TEST_F(DownloadTest, ElevenRequestsStartTenThenTheEleventhWhenOneCompletes) {
    const std::string body = Pattern(1000);
    // One gate per request, so a chosen transfer can be finished while the others are held. They
    // are declared before the server, whose handlers refer to them.
    Gate gates[11];
    RecordingHttpServer s;
    for (int i = 0; i < 11; ++i) {
        // i is captured by value because the handler runs after the loop has moved on.
        s.server.Get("/" + std::to_string(i), [&, i](const httplib::Request&, httplib::Response& res) {
            gates[i].Wait();
            res.set_content(body, "application/octet-stream");
        });
    }
    s.Start();
    std::vector<Download::Ptr> downloads;
    std::vector<int> completed;
    for (int i = 0; i < 11; ++i)
        downloads.push_back(Download::DownloadAsync(s.Url("/" + std::to_string(i)), dir / std::to_string(i),
                                                    [&completed, i](Download&) { completed.push_back(i); }));
    Frame();
    EXPECT_EQ(Download::Progressing().size(), 10u);
    EXPECT_EQ(Download::Prepared().size(), 1u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(downloads[i]->status(), DownloadStatus::Progressing);
    EXPECT_EQ(downloads[10]->status(), DownloadStatus::Wait);

    gates[3].Open();
    // Waits for the worker first, so that the single frame below is certain to find the download
    // done.
    ASSERT_TRUE(WaitFor([&] { return downloads[3]->isDone(); }));
    Frame();  // completes the third
    EXPECT_EQ(completed, std::vector<int>{3});
    EXPECT_EQ(downloads[10]->status(), DownloadStatus::Wait);
    // It takes two frames: the last one completed a download and freed its place, and this one
    // fills it.
    Frame();  // a place is free: the eleventh starts
    EXPECT_EQ(downloads[10]->status(), DownloadStatus::Progressing);
    EXPECT_EQ(Download::Progressing().size(), 10u);
    for (auto& g : gates) g.Open();
    ASSERT_TRUE(RunUntilCompleted(downloads[10]));
    for (auto& d : downloads) ASSERT_TRUE(RunUntilCompleted(d));
    EXPECT_EQ(completed.size(), 11u);
}

TEST_F(DownloadTest, SameUrlTwiceWhileQueuedIsOneTransferWithBothCallbacks) {
    const std::string body = Pattern(1000);
    RecordingHttpServer s;
    s.Serve("/same", body);
    s.Start();
    int first = 0, second = 0;
    auto a = Download::DownloadAsync(s.Url("/same"), dir / "same", [&](Download&) { ++first; });
    auto b = Download::DownloadAsync(s.Url("/same"), dir / "same", [&](Download&) { ++second; });
    // The second request returns the first one's object and adds its callback to it.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(log.Has("Download url " + s.Url("/same") + " already exist."));
    ASSERT_TRUE(RunUntilCompleted(a));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(s.RangesOf("/same").size(), 1u);
}

TEST_F(DownloadTest, SavePathsMissingFoldersAreCreatedAndClimbingOutFails) {
    const std::string body = Pattern(1000);
    RecordingHttpServer s;
    s.Serve("/p", body);
    s.Start();
    const std::string data = dir / "Bundles";
    fs::create_directories(data);

    auto nested = Download::DownloadAsync(s.Url("/p"), data + "/new/folder/p.bin", {}, body.size(), 0);
    // The queries make three different URLs, so the requests are not joined into one download,
    // although the server answers them under the same path.
    auto escape = Download::DownloadAsync(s.Url("/p?e"), data + "/../escape.bin", {}, body.size(), 0);
    auto empty = Download::DownloadAsync(s.Url("/p?empty"), "", {}, body.size(), 0);
    ASSERT_TRUE(RunUntilCompleted(nested));
    ASSERT_TRUE(RunUntilCompleted(escape));
    ASSERT_TRUE(RunUntilCompleted(empty));
    EXPECT_EQ(nested->status(), DownloadStatus::Success) << nested->error();
    EXPECT_EQ(ReadFile(data + "/new/folder/p.bin"), body);
    EXPECT_EQ(escape->status(), DownloadStatus::Failed);
    EXPECT_EQ(escape->error(), "download path " + data + "/../escape.bin leaves its folder");
    EXPECT_EQ(empty->status(), DownloadStatus::Failed);
    EXPECT_FALSE(fs::exists(dir / "escape.bin"));
    // Only the nested download reached the server; the bad save paths failed before a request was
    // made.
    EXPECT_EQ(s.RangesOf("/p").size(), 1u);
    EXPECT_TRUE(log.Has("Unable to download " + s.Url("/p?e") + " with error download path"));
}

TEST_F(DownloadTest, PauseUnPauseCancelAndClearAll) {
    const std::string body = Pattern(64 * 1024);
    Gate gate;
    RecordingHttpServer s;
    s.server.Get("/slow", [&](const httplib::Request& req, httplib::Response& res) {
        // Only the request without a Range header is held at half; the one that resumes after the
        // pause runs through.
        const bool first = !req.has_header("Range");
        res.set_header("ETag", "\"slow\"");
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&, first](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (first && offset >= body.size() / 2) gate.Wait();
                                     return sink.write(body.data() + offset, std::min<size_t>(length, 4096));
                                 });
    });
    s.Start();

    auto d = Download::DownloadAsync(s.Url("/slow"), dir / "slow.bin", {}, body.size(), Crc(body));
    Frame();
    ASSERT_TRUE(WaitFor([&] { return d->downloadedBytes() >= body.size() / 2; }));
    d->Pause();
    // Pause() changes the status at once, without a frame step.
    EXPECT_EQ(d->status(), DownloadStatus::Wait);
    Frame();
    EXPECT_FALSE(d->isDone());  // a paused download stays in the batch
    d->UnPause();
    gate.Open();
    ASSERT_TRUE(RunUntilCompleted(d));
    EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
    // Going on after a pause does not use up a retry.
    EXPECT_EQ(d->retryTimes(), 0);
    EXPECT_EQ(ReadFile(dir / "slow.bin"), body);
    const auto ranges = s.RangesOf("/slow");
    ASSERT_EQ(ranges.size(), 2u);
    // The second request has a range, so the half already on disk was kept.
    EXPECT_NE(ranges[1], "");

    Gate held;
    s.server.Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        held.Wait();
        res.set_content(body, "application/octet-stream");
    });
    auto cancelled = Download::DownloadAsync(s.Url("/held"), dir / "c.bin");
    auto cleared = Download::DownloadAsync(s.Url("/held?2"), dir / "d.bin");
    auto queued = Download::DownloadAsync(s.Url("/held?3"), dir / "e.bin");
    // Lowered only after the three requests were made; the limit was still 10 at that time.
    Download::MaxDownloads = 2;
    Frame();
    // Status and error are set at once, but the log line appears only after the next frame.
    cancelled->Cancel();
    EXPECT_EQ(cancelled->status(), DownloadStatus::Failed);
    EXPECT_EQ(cancelled->error(), "User Cancel.");
    Frame();
    EXPECT_TRUE(log.Has("Unable to download " + s.Url("/held") + " with error User Cancel."));
    // Cancels what is left with the same error text and empties the three lists without waiting
    // for a frame.
    Download::ClearAllDownloads();
    EXPECT_EQ(cleared->error(), "User Cancel.");
    EXPECT_EQ(cleared->status(), DownloadStatus::Failed);
    EXPECT_EQ(queued->status(), DownloadStatus::Failed);
    EXPECT_TRUE(Download::Cache().empty() && Download::Progressing().empty() && Download::Prepared().empty());
    // Lets the handlers still waiting at the gate finish. Once the workers are gone, the retry
    // count shows that the cancelled download was not tried again.
    held.Open();
    ASSERT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }));
    EXPECT_EQ(cancelled->retryTimes(), 0);  // no retry after a cancel
}

TEST_F(DownloadTest, BandwidthLimitHoldsEachSecondAndCancelIsSeenQuickly) {
    const std::string body = Pattern(256 * 1024);
    RecordingHttpServer s;
    s.Serve("/bw", body);
    s.Start();
    // At 16 KiB per second the 256 KiB body would take about 16 seconds, so the transfer is still
    // going when it is cancelled.
    constexpr std::uint64_t kLimit = 16 * 1024;
    Download::MaxBandwidth = kLimit;

    auto d = Download::DownloadAsync(s.Url("/bw"), dir / "bw.bin", {}, body.size(), 0);
    Frame();
    ASSERT_TRUE(WaitFor([&] { return d->downloadedBytes() >= kLimit; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the first second
    // The limit may be passed by up to one read buffer, but no further within the second.
    EXPECT_LE(d->downloadedBytes(), kLimit + Download::ReadBufferSize);
    d->Cancel();
    // Some 700 ms of the second can still be left here, so a worker that slept until its end could
    // miss the 500 ms. The throttle has to notice the cancel while it waits.
    EXPECT_TRUE(WaitFor([] { return Download::LiveWorkers() == 0; }, std::chrono::milliseconds(500)));
}

TEST_F(DownloadTest, FtpResumesWithAnOffsetAndLogsInWithTheSetCredentials) {
    const std::string body = Pattern(30000);
    FtpServer s(body);
    const std::string path = dir / "ftp.bin";
    // As with HTTP, 1000 bytes on disk give a restart at 999, so the last byte is read again.
    dir.Write("ftp.bin.part", body.substr(0, 1000));
    dir.Write("ftp.bin.part.validator", "mdtm 1798106400");  // the file's time, as a first answer left it
    Download::FtpUserID = "player";
    Download::FtpPassword = "secret-word";

    auto d = Download::DownloadAsync(s.Url("/ftp.bin"), path, {}, body.size(), Crc(body));
    ASSERT_TRUE(RunUntilCompleted(d));
    // TearDown does not reset the credentials, so they are cleared here before later tests run.
    Download::FtpUserID.clear();
    Download::FtpPassword.clear();
    EXPECT_EQ(d->status(), DownloadStatus::Success) << d->error();
    EXPECT_EQ(ReadFile(path), body);
    // The server's own thread fills these lists.
    std::lock_guard lock(s.mutex);
    EXPECT_EQ(s.offsets, std::vector<std::uint64_t>{999});
    EXPECT_EQ(s.users, std::vector<std::string>{"player"});
    EXPECT_EQ(s.passwords, std::vector<std::string>{"secret-word"});
    // The password must not turn up in a log line, whatever its level.
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("secret-word"), std::string::npos);
}

TEST_F(DownloadTest, HttpsServerWhoseCertificateDoesNotValidateFails) {
    // No authority the client knows has signed this certificate, so a client that verifies has to
    // refuse the connection.
    testing_support::WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/x",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    // The port is bound before the thread starts, so its number is known here and needs no fixed
    // value.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One attempt is enough, as a retry would meet the same certificate.
    Download::MaxRetryTimes = 0;

    auto d = Download::DownloadAsync("https://127.0.0.1:" + std::to_string(port) + "/x", dir / "x.bin");
    ASSERT_TRUE(RunUntilCompleted(d));
    tls.stop();
    // Destroying a std::thread that is still joinable ends the program, so the server is stopped
    // and its thread joined before the checks.
    thread.join();
    EXPECT_EQ(d->status(), DownloadStatus::Failed);
    // Looks for one word only, so the rest of the message may differ.
    EXPECT_NE(d->error().find("certificate"), std::string::npos) << d->error();
}

}  // namespace
