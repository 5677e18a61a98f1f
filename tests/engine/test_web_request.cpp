/*
 * Runs WebRequest against real I/O and checks its error, text, byte counts, status code and target
 * file. Network cases talk to an HTTP or HTTPS server on the loopback interface, and a gate can
 * hold a response at its halfway point so that a half-done transfer stands still long enough to be
 * inspected. Transfers run on a worker thread, so a test polls with WaitFor until isDone() before
 * it reads results. Local paths, file URLs, package paths and a target that cannot be created are
 * expected to be done when the call returns, so those are checked without waiting.
 */
#include "engine/web_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/file_layer.h"
#include "support/gate.h"
#include "support/loopback_http_server.h"
#include "support/self_signed_certificate.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {
using namespace engine;
using testing_support::TempDir;

using testing_support::Gate;
using testing_support::LoopbackServer;

// Waits for the worker thread (real I/O, not a frame effect).
bool WaitFor(const std::function<bool()>& condition) {
    // The time limit turns a request that never finishes into a failed assertion instead of a hung
    // test run. The condition is tested before the clock, so one that already holds returns true
    // without sleeping.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    // The i / 7 term breaks the 256-byte cycle that i * 131 alone would have. Byte 0 is 0 and byte
    // 256 is 36, so data shifted by one 1 KiB piece no longer compares equal.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return s;
}

std::string ReadFile(const std::string& path) {
    // A missing file leaves the stream failed and yields an empty string, so a comparison with
    // non-empty expected content still fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Serves `body` in 1 KiB pieces and stops at `half` until the gate opens.
void ServeGated(httplib::Server& server, const std::string& body, size_t half, Gate& gate) {
    // The handler borrows the body and the gate by reference, so the caller must keep both alive
    // while the server can run it.
    server.Get("/gated", [&body, half, &gate](const httplib::Request&, httplib::Response& res) {
        // Passing the size gives the response a Content-Length, which lets a client know the total
        // before the body is complete.
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&body, half, &gate](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset == half) gate.Wait();
                                     // A piece that starts before `half` is cut at `half`, so an
                                     // offset lands exactly on it and the wait above cannot be
                                     // stepped over. For a 64 KiB body, `half` is 32768, reached
                                     // after 32 pieces of 1024 bytes.
                                     const size_t end = offset < half ? half : body.size();
                                     const size_t n = std::min({length, size_t{1024}, end - offset});
                                     return sink.write(body.data() + offset, n);
                                 });
    });
}

TEST(WebRequest, FetchesHttpIntoMemoryAndIntoAFile) {
    // The extra 17 bytes leave a short last block for any power-of-two buffer size above one, so
    // losing the tail would show up in the size and content checks.
    const std::string big = Pattern(3 * 1024 * 1024 + 17);
    LoopbackServer s;
    s.server->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello world", "text/plain");
    });
    s.server->Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    s.Start();
    TempDir dir;

    auto memory = WebRequest::Get(s.Url("/hello"));
    auto file = WebRequest::GetFile(s.Url("/big"), dir / "big.bin");
    ASSERT_TRUE(WaitFor([&] { return memory->isDone() && file->isDone(); }));
    EXPECT_EQ(memory->error(), "");
    EXPECT_EQ(memory->text(), "hello world");
    EXPECT_EQ(memory->responseCode(), 200);
    EXPECT_EQ(memory->progress(), 1.0f);
    EXPECT_EQ(file->error(), "");
    // With a file as target, text() stays empty and the body is found only on disk.
    EXPECT_EQ(file->text(), "");
    EXPECT_EQ(file->downloadedBytes(), big.size());
    EXPECT_EQ(file->totalBytes(), big.size());
    EXPECT_EQ(ReadFile(dir / "big.bin"), big);
}

TEST(WebRequest, FailuresCarryCurlsMessageAndLeaveNoFile) {
    LoopbackServer s;
    s.Start();
    TempDir dir;
    std::filesystem::path target = dir / "missing.bin";

    auto notFound = WebRequest::GetFile(s.Url("/missing"), target.string());
    ASSERT_TRUE(WaitFor([&] { return notFound->isDone(); }));
    // An HTTP error status counts as a failed request: the code appears both in the message and in
    // responseCode(), and the server's error page must not end up in the target file.
    EXPECT_NE(notFound->error().find("404"), std::string::npos) << notFound->error();
    EXPECT_EQ(notFound->responseCode(), 404);
    EXPECT_FALSE(std::filesystem::exists(target));

    // A port that was just free: nothing listens there.
    int closedPort = 0;
    {
        LoopbackServer gone;
        gone.Start();
        closedPort = gone.port;
    }
    auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/x");
    ASSERT_TRUE(WaitFor([&] { return refused->isDone(); }));
    // Leaving out the first letter matches both "Connect" and "connect". No response ever came, so
    // the status code below stays 0.
    EXPECT_NE(refused->error().find("onnect"), std::string::npos) << refused->error();
    EXPECT_EQ(refused->responseCode(), 0);

    auto noFolder = WebRequest::GetFile(s.Url("/missing"), dir / "no/such/folder/x");
    // There is no wait here because an uncreatable target must already be reported when GetFile
    // returns.
    EXPECT_TRUE(noFolder->isDone());
    EXPECT_NE(noFolder->error().find("cannot create file"), std::string::npos);

    auto otherScheme = WebRequest::Get("gopher://127.0.0.1:1/x");
    ASSERT_TRUE(WaitFor([&] { return otherScheme->isDone(); }));
    EXPECT_FALSE(otherScheme->error().empty());
}

TEST(WebRequest, ReadsLocalPathsFileUrlsAndPackagePathsWithoutTheNetwork) {
    TempDir dir;
    const std::string plain = dir.Write("data/a.txt", "on disk");
    const std::string zipPath = dir / "pkg.zip";
    testing_support::MakeZip(zipPath, {{"assets/b.txt", "in the package"}});
    struct Case {
        std::string url, text;
    };
    // The upper-case scheme must work like the lower-case one, and "!/" separates the package file
    // from the path inside it.
    const Case cases[] = {
        {plain, "on disk"},
        {"file://" + plain, "on disk"},
        {"FILE://" + plain, "on disk"},
        {zipPath + "!/assets/b.txt", "in the package"},
        {"file://" + zipPath + "!/assets/b.txt", "in the package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto memory = WebRequest::Get(c.url);
        ASSERT_TRUE(memory->isDone());
        EXPECT_EQ(memory->error(), "");
        EXPECT_EQ(memory->text(), c.text);
        EXPECT_EQ(memory->downloadedBytes(), c.text.size());
        // Each round writes the same copy.txt, so a request has to replace what is there: "on
        // disk" after the third round, "in the package" after the fourth.
        auto file = WebRequest::GetFile(c.url, dir / "copy.txt");
        ASSERT_TRUE(file->isDone());
        EXPECT_EQ(file->error(), "");
        EXPECT_EQ(ReadFile(dir / "copy.txt"), c.text);
    }
    auto missing = WebRequest::Get(zipPath + "!/assets/none.txt");
    ASSERT_TRUE(missing->isDone());
    EXPECT_NE(missing->error().find("none.txt"), std::string::npos);
    // The third slash only introduces the drive letter and is dropped together with the scheme.
    EXPECT_EQ(WebRequest::LocalPath("file:///C:/game/x"), "C:/game/x");
    EXPECT_FALSE(WebRequest::IsLocal("https://example.invalid/x"));
    FileLayer::CloseArchives();
}

TEST(WebRequest, ReportsProgressWhileTheBodyArrives) {
    const std::string body = Pattern(64 * 1024);
    Gate gate;
    LoopbackServer s;
    ServeGated(*s.server, body, body.size() / 2, gate);
    s.Start();

    auto request = WebRequest::Get(s.Url("/gated"));
    // The server is parked at the gate, so the count stops at 32768 and polling for equality
    // cannot miss it.
    ASSERT_TRUE(WaitFor([&] { return request->downloadedBytes() == body.size() / 2; }));
    ASSERT_TRUE(WaitFor([&] { return request->totalBytes() == body.size(); }));
    EXPECT_FALSE(request->isDone());
    // 32768 of 65536 bytes have arrived, hence 0.5.
    EXPECT_FLOAT_EQ(request->progress(), 0.5f);
    EXPECT_EQ(request->error(), "");  // nothing handed over before the end
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return request->isDone(); }));
    EXPECT_EQ(request->progress(), 1.0f);
    EXPECT_EQ(request->text(), body);
}

TEST(WebRequest, AbortEndsTheTransferAndRemovesThePartialFile) {
    const std::string body = Pattern(64 * 1024);
    Gate gate;
    LoopbackServer s;
    ServeGated(*s.server, body, body.size() / 2, gate);
    s.Start();
    TempDir dir;

    auto request = WebRequest::GetFile(s.Url("/gated"), dir / "part.bin");
    ASSERT_TRUE(WaitFor([&] { return request->downloadedBytes() == body.size() / 2; }));
    request->Abort();
    // The gate is still shut, so the request can only finish because of the abort, not because the
    // body ended.
    ASSERT_TRUE(WaitFor([&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_FALSE(std::filesystem::exists(dir / "part.bin"));
    // The handler may still be parked in Wait(), and the server needs it back before it can shut
    // down.
    gate.Open();

    // Dropping a request in flight aborts it as well; the worker keeps its own hold on the transfer.
    Gate second;
    s.server->Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        second.Wait();
        res.set_content("late", "text/plain");
    });
    WebRequest::GetFile(s.Url("/held"), dir / "held.bin").reset();
    second.Open();
}

TEST(WebRequest, HttpsServerWhoseCertificateDoesNotValidateFails) {
    TempDir dir;
    testing_support::WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    auto tls = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // This has to come before the move below, which leaves `tls` null. It is false when the
    // certificate or the key could not be loaded.
    ASSERT_TRUE(tls->is_valid());
    LoopbackServer s(std::move(tls));
    s.server->Get(
        "/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    s.Start();

    auto request = WebRequest::Get(s.Url("/x", "https"));
    ASSERT_TRUE(WaitFor([&] { return request->isDone(); }));
    // A self-signed certificate has no trusted issuer, so the handshake fails before /x is
    // requested and no body arrives.
    EXPECT_NE(request->error().find("certificate"), std::string::npos) << request->error();
    EXPECT_EQ(request->text(), "");
}

}  // namespace
