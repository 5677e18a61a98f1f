/*
 * Runs HTTPRequest against real servers on the loopback address. A test describes the request with
 * Data, wraps it with Make and calls Start; a worker then does the transfer, and the result waits
 * until an engine step runs the callback on the main thread. Two clocks are at work: real time
 * moves the transfer, while the seconds given to engine.Step move the time-outs. The gate holds
 * answers back, so a test decides when the server goes on.
 */
#include "net/http_request.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "assets/zip_utility.h"
#include "engine/engine.h"
#include "engine/main_thread.h"
#include "framework/app_facade.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/self_signed_certificate.h"
#include "support/temp_dir.h"
#include "ui/timers.h"
#include "ui/ui_stage.h"

namespace {
using namespace host;
using testing_support::TempDir;

using testing_support::Gate;
using testing_support::LoopbackServer;

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    // Binding to port 0 reserves a free port and getsockname tells which. The socket never listens
    // and is closed again, so a connection to that port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Sets up the engine, the server routes and the collected results for each test. Route handlers
// run on server threads, so what they share with the test is atomic, guarded by the mutex or held
// at the gate.
class HttpRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The facade and the timers are process-wide, so what an earlier test left there is
        // dropped before the engine gets its nodes.
        AppFacade::Reset();
        ui::Timers::Instance().Clear();
        // Requests find their dispatcher through this node; without it they do not run at all, as
        // a test below shows.
        engine.CreateNode("GameManager");
        engine.CreateNode("UI")->AddComponent<ui::UIStage>();

        server.server->Get("/echo",
                           [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        server.server->Post("/echo",
                            [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        server.server->Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo?from=moved");
        });
        for (const char* path : {"/fail-a", "/fail-b"}) {
            // The path is captured by value because the handler outlives the loop. Its counter
            // needs the lock, as attempts may be answered on different server threads.
            server.server->Post(path, [this, path](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(mutex);
                ++hits[path];
                res.status = 500;
                res.set_content("broken", "text/plain");
            });
        }
        // Answers with whatever status the address asks for and a body that must not reach the
        // callback of a failed request.
        server.server->Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("not this", "text/plain");
        });
        server.server->Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test that sees the number rise knows that the request
            // has arrived and its headers are still held back.
            ++held;
            gate.Wait();
            res.set_content("late", "text/plain");
        });
        // The headers and `first` bytes at once, the rest once the gate opens.
        server.server->Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                // A chunked answer carries no total length, so the client cannot tell at 10000
                // bytes that 5000 more will follow.
                const std::string first(10000, 'a'), rest(5000, 'b');
                sink.write(first.data(), first.size());
                gate.Wait();
                sink.write(rest.data(), rest.size());
                sink.done();
                return true;
            });
        });
        server.server->Get("/bytes", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(served, "application/octet-stream");
        });
        // The headers, then one byte every 0.1 s for as long as the client listens (at most 10 s).
        server.server->Get("/drip", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 100 && sink.is_writable(); ++i) {
                    // A failed write means that the client is gone; returning false ends the
                    // answer early.
                    if (!sink.write("x", 1)) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                sink.done();
                return true;
            });
        });
        // Enough handler threads for every request that a test holds at once.
        server.server->new_task_queue = [] { return new httplib::ThreadPool(16); };
        server.Start();
    }
    void TearDown() override {
        // The limits are static and one test changes them, so the defaults are put back for the
        // next test.
        HttpExchange::SetLimits({});
        // Handlers still waiting at the gate must be let go, or the server could not finish its
        // threads.
        gate.Open();
        ui::Timers::Instance().Clear();
        AppFacade::Reset();
    }

    // Answers with what arrived: method, target, content type, content length and body.
    static void Echo(const httplib::Request& req, httplib::Response& res) {
        nlohmann::json echo{{"method", req.method},
                            {"target", req.target},
                            {"contentType", req.get_header_value("Content-Type")},
                            {"contentLength", req.get_header_value("Content-Length")},
                            {"body", req.body}};
        // The value as the server decoded it, to compare with the raw form inside the target.
        if (req.has_param("k")) echo["k"] = req.get_param_value("k");
        res.set_content(echo.dump(), "application/json");
    }

    // A request whose results are collected in `responses`.
    HTTPRequest Make(HttpData data) {
        // The callback refers to the fixture and checks its thread on every result, so each test
        // that uses Make also tests the hand-over to the main thread.
        return HTTPRequest(std::move(data), [this](const HTTPResponse& r) {
            EXPECT_TRUE(engine::IsMainThread());
            responses.push_back(r);
        });
    }
    // No retries unless asked for, so a failing request makes one attempt and reports at once.
    HttpData Data(const std::string& path, const std::string& method = "GET", int retries = 0) {
        HttpData data(server.Url(path));
        data.SetMethod(method);
        data.SetRetryCount(retries);
        return data;
    }

    // Steps frames of `frameSeconds` while the worker runs, until `done` holds (at most about 10 s of real
    // time). Frames of 0 s let no time-out run out.
    bool StepUntil(const std::function<bool()>& done, double frameSeconds = 0) {
        for (int i = 0; i < 5000; ++i) {
            // The step comes before the check, because a finished result reaches its callback only
            // inside a step.
            engine.Step(frameSeconds);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Answered(size_t n = 1) {
        // Counts all responses so far: a test that waits for a second answer passes 2 or clears
        // the list first.
        return StepUntil([&] { return responses.size() >= n; });
    }
    int Hits(const std::string& path) {
        // A path that was never requested gets an entry with 0 here, which is the right count for
        // it.
        std::lock_guard lock(mutex);
        return hits[path];
    }

    testing_support::LogCapture log;
    engine::Engine engine;
    LoopbackServer server;
    Gate gate;
    std::mutex mutex;
    std::map<std::string, int> hits;
    std::atomic<int> held{0};
    std::string served;
    // Filled and read on the main thread only, so it needs no lock.
    std::vector<HTTPResponse> responses;
};

TEST_F(HttpRequestTest, GetSendsTheQueryStringAndDeliversTheText) {
    HttpData data = Data("/echo", "get");
    data.AddGetData("k", "a b");
    data.AddGetData("n", "\n");
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());

    const HTTPResponse& r = responses[0];
    EXPECT_EQ(r.Error(), "");
    // The reported address is the one from the request data, without the query string that was
    // sent.
    EXPECT_EQ(r.Url, server.Url("/echo"));
    const auto echo = nlohmann::json::parse(r.GetResponseText());
    EXPECT_EQ(echo["method"], "GET");
    // The encoded text arrives exactly as HttpData wrote it, and the server decodes it back to "a
    // b".
    EXPECT_EQ(echo["target"], "/echo?k=%61%20%62&n=%0a");
    EXPECT_EQ(echo["k"], "a b");
    EXPECT_EQ(echo["contentType"], "");
    EXPECT_EQ(request.requestStatus(), RequestStatus::Over);
    EXPECT_TRUE(request.writeSuccess());
}

TEST_F(HttpRequestTest, PostSendsTheJsonBodyWithItsContentTypeAndNoQueryString) {
    HttpData data = Data("/echo", "post");
    data.AddPostData("action", "9");
    data.AddPostData("user", "name", "x");
    // Query pairs on a POST are left out: the target below is the bare path.
    data.AddGetData("ignored", "1");
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());

    ASSERT_EQ(responses[0].Error(), "");
    const auto echo = nlohmann::json::parse(responses[0].GetResponseText());
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["target"], "/echo");
    EXPECT_EQ(echo["contentType"], "application/json;charset=UTF-8");
    EXPECT_EQ(nlohmann::json::parse(echo["body"].get<std::string>()),
              nlohmann::json::parse(R"({"action":"9","user":{"name":"x"}})"));
}

TEST_F(HttpRequestTest, PostWithoutBodyMembersSendsAnEmptyBody) {
    HttpData data = Data("/echo", "POST");
    data.SetContentType("text/plain");
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());

    ASSERT_EQ(responses[0].Error(), "");
    const auto echo = nlohmann::json::parse(responses[0].GetResponseText());
    // With no members added the body has length 0 and is not an empty JSON object; a content type
    // that was set is still sent.
    EXPECT_EQ(echo["contentLength"], "0");
    EXPECT_EQ(echo["body"], "");
    EXPECT_EQ(echo["contentType"], "text/plain");
}

TEST_F(HttpRequestTest, RedirectsAreFollowed) {
    HTTPRequest request = Make(Data("/moved"));
    request.Start();
    ASSERT_TRUE(Answered());
    ASSERT_EQ(responses[0].Error(), "");
    EXPECT_EQ(nlohmann::json::parse(responses[0].GetResponseText())["target"], "/echo?from=moved");
    // The response names the address that was asked for, not the one the redirect led to.
    EXPECT_EQ(responses[0].Url, server.Url("/moved"));
}

TEST_F(HttpRequestTest, ResultArrivesOnTheMainThreadOnlyWhenTheEngineSteps) {
    HTTPRequest request = Make(Data("/echo"));
    request.Start();
    // The worker finishes without any frame running; the result waits in the dispatcher's queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits in real time and runs no frame on purpose, so that the worker can finish while nothing
    // can deliver its result.
    while (request.requestStatus() != RequestStatus::Over && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(request.requestStatus(), RequestStatus::Over);
    // A little more time for a wrong early delivery to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(responses.empty());

    ASSERT_TRUE(Answered());  // the callback checks that it runs on the main thread
    EXPECT_EQ(responses.size(), 1u);
}

TEST_F(HttpRequestTest, TwoFailingCandidatesGiveSixAttemptsAndOneFailure) {
    // Two retries make three attempts for each address, so two addresses get six in all before the
    // callback hears of the failure once.
    HttpData data = Data("/fail-a", "POST", 2);
    data.AddCandidateUrl(server.Url("/fail-b"));
    data.AddPostData("action", "9");
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());
    // Twenty frames of 0.05 s make one second of engine time in which a late retry or timer would
    // show.
    for (int i = 0; i < 20; ++i) engine.Step(0.05);  // no second callback follows

    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].Error(), "error: StatusCode : 500");
    // The server sent "broken" with the 500, but the text of a failed answer is not passed on.
    EXPECT_EQ(responses[0].GetResponseText(), "");
    EXPECT_EQ(responses[0].Url, server.Url("/fail-b"));
    EXPECT_EQ(Hits("/fail-a"), 3);
    EXPECT_EQ(Hits("/fail-b"), 3);
    EXPECT_EQ(ui::Timers::Instance().count(), 0u);
}

TEST_F(HttpRequestTest, RetryAfterTheCandidatesWereUsedUpStartsOverWithTheFirst) {
    HttpData data = Data("/fail-a", "POST", 0);
    data.AddCandidateUrl(server.Url("/fail-b"));
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());
    ASSERT_EQ(responses[0].Url, server.Url("/fail-b"));

    request.Retry();
    // Both addresses are hit a second time, first /fail-a and then /fail-b. Waiting for the timers
    // to be gone as well makes sure that the second round has ended before the counts are read.
    ASSERT_TRUE(StepUntil([&] { return Hits("/fail-b") == 2 && ui::Timers::Instance().count() == 0; }));
    EXPECT_EQ(Hits("/fail-a"), 2);
    EXPECT_EQ(responses.size(), 1u);  // the callback went with the first result
}

TEST_F(HttpRequestTest, FailuresReachTheCallbackAsErrorText) {
    // The query part carries a marker text, which lets the last check prove that the address
    // parameters do not end up in the log.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x?token=secret-token";
    // Status 204 counts as a failure although it is in the success range. Where only "error: " is
    // given, the rest of the text depends on the transfer library.
    const struct {
        std::string url, method, error;
    } cases[] = {
        {server.Url("/status/404"), "GET", "error: StatusCode : 404"},
        {server.Url("/status/204"), "GET", "error: StatusCode : 204"},
        {server.Url("/echo"), "", "error: the request has no method"},
        {server.Url("/echo"), "GE T", "error: invalid method"},
        {closed, "GET", "error: Failed to connect"},
        {"ftp://127.0.0.1/x", "GET", "error: "},
        {"not an address", "GET", "error: "},
    };
    for (const auto& c : cases) {
        // Answered counts the whole list, so it must be empty before each case.
        responses.clear();
        HttpData data(c.url);
        data.SetMethod(c.method);
        data.SetRetryCount(0);
        HTTPRequest request = Make(data);
        request.Start();
        ASSERT_TRUE(Answered()) << c.url;
        EXPECT_EQ(responses[0].Error().substr(0, c.error.size()), c.error)
            << c.url << ": " << responses[0].Error();
        // The prefix "error: " alone has 7 characters, so a longer text means that a reason
        // follows it.
        EXPECT_GT(responses[0].Error().size(), 7u);
        EXPECT_EQ(responses[0].GetResponseText(), "");
        EXPECT_EQ(responses[0].Url, c.url);
    }
    EXPECT_EQ(log.Count("secret-token"), 0);
}

TEST_F(HttpRequestTest, WriteTimeoutCancelsARequestWhoseHeadersAreLate) {
    HttpData data = Data("/held");
    data.SetTimeout(800);  // a write time-out of 0 s: the next timer tick
    HTTPRequest request = Make(data);
    request.Start();
    // A single frame of no length is enough to run out a time-out of 0 s, while the server still
    // holds the headers.
    engine.Step(0);
    EXPECT_TRUE(log.Has("time out"));
    ASSERT_TRUE(Answered());

    EXPECT_EQ(responses[0].Error(), "error: time out");
    EXPECT_EQ(responses[0].GetResponseText(), "");
    // Stays false because no headers came before the request was cancelled.
    EXPECT_FALSE(request.writeSuccess());
}

TEST_F(HttpRequestTest, WriteTimeoutIsWholeSecondsOfTheTimeout) {
    HttpData data = Data("/held");
    data.SetTimeout(1999);  // 1 s
    HTTPRequest request = Make(data);
    request.Start();
    // Frames of 0 s let the request reach the server without using up any of its time-out.
    ASSERT_TRUE(StepUntil([&] { return held.load() == 1; }));
    // Nine frames of 0.1 s make 0.9 s, which is below the limit; the tenth completes the second.
    // Rounding 1999 ms up to 2 s would let that frame pass without a time-out.
    for (int i = 0; i < 9; ++i) engine.Step(0.1);
    EXPECT_FALSE(log.Has("time out"));
    engine.Step(0.1);
    EXPECT_EQ(log.Count("time out"), 1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(responses[0].Error(), "error: time out");
}

TEST_F(HttpRequestTest, SlowBodyAfterTheHeadersIsNotCutByTheWriteTimeout) {
    HttpData data = Data("/trickle");
    data.SetTimeout(1000);
    HTTPRequest request = Make(data);
    std::vector<int64_t> progress;
    request.SetDownloadEvent([&](int64_t bytes) { progress.push_back(bytes); });
    request.Start();
    // Frames with a length are used here, since the download progress is polled in engine time.
    // The gate is closed, so the count stops at the first 10000 bytes.
    ASSERT_TRUE(StepUntil([&] { return !progress.empty() && progress.back() == 10000; }, 0.01));
    EXPECT_EQ(request.requestStatus(), RequestStatus::Reading);

    // Three frames of 0.5 s pass the limit of 1 s. The timer still fires and logs, but the headers
    // have arrived, so it does not cancel the transfer.
    for (int i = 0; i < 3; ++i) engine.Step(0.5);  // the write time-out comes and goes
    EXPECT_TRUE(log.Has("time out"));
    gate.Open();
    ASSERT_TRUE(Answered());

    ASSERT_EQ(responses[0].Error(), "");
    EXPECT_EQ(responses[0].GetResponseText(), std::string(10000, 'a') + std::string(5000, 'b'));
    // Reported byte counts may repeat but never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const size_t calls = progress.size();
    for (int i = 0; i < 5; ++i) engine.Step(0.01);
    EXPECT_EQ(progress.size(), calls);  // the poll ends with the request
}

// Answers that start but never end: a trickle, and headers followed by silence, end at the low-speed
// limit; a trickle fast enough for that limit ends at the overall one.
TEST_F(HttpRequestTest, StalledAndTricklingAnswersEndAtTheLimits) {
    // The first two cases set the low-speed limit and leave the overall one at 0. The third does
    // the reverse, so that /drip, which keeps sending, can only end at the overall limit.
    struct Case {
        const char* path;
        HttpExchange::Limits limits;
        const char* error;
    } cases[] = {
        {"/drip", {20000, 1, 0}, "error: Operation too slow"},
        {"/trickle", {20000, 1, 0}, "error: Operation too slow"},
        {"/drip", {0, 0, 1}, "error: Operation timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Set before the request is made, since the limits apply to all exchanges and not to one
        // request.
        HttpExchange::SetLimits(c.limits);
        responses.clear();
        HTTPRequest request = Make(Data(c.path));
        request.Start();
        ASSERT_TRUE(Answered());
        EXPECT_EQ(responses[0].Error().rfind(c.error, 0), 0u) << responses[0].Error();
        EXPECT_EQ(responses[0].GetResponseText(), "");
    }
}

// Requests beyond the eight of the dispatcher's pool start at once: Start hands them over and returns.
TEST_F(HttpRequestTest, StartingMoreRequestsThanPoolSlotsNeverWaits) {
    std::vector<HTTPRequest> requests;
    for (int i = 0; i < 10; ++i) {
        HttpData data = Data("/held");
        // A long time-out keeps the timer out of the picture; the frames that follow have no
        // length anyway.
        data.SetTimeout(60000);
        requests.push_back(Make(data));
        requests.back().Start();
    }
    // Every handler waits at the gate after counting, so 10 can be reached only when all ten
    // requests are under way together.
    ASSERT_TRUE(StepUntil([&] { return held.load() == 10; }));
    EXPECT_TRUE(responses.empty());  // all ten were in the server's hands before any ended
    gate.Open();
    ASSERT_TRUE(Answered(10));
    for (const HTTPResponse& r : responses) EXPECT_EQ(r.GetResponseText(), "late");
}

TEST_F(HttpRequestTest, ZippedAnswerReachesTheCallbackUnpacked) {
    TempDir dir;
    const std::string first = dir.Write("answer.json", R"({"code":0,)");
    // The two entries are halves of one JSON text, so the expected result shows that the unpacked
    // entries are joined in archive order.
    const std::string second = dir.Write("rest.json", R"("updateUrl":"http://u/"})");
    // A result above 0 means that the archive was written.
    ASSERT_GT(ResManager::ZipUtility::ZipFile(std::vector<std::string>{first, second}, dir / "a.zip", 9), 0);
    std::ifstream in(dir / "a.zip", std::ios::binary);
    served.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    HTTPRequest zipped = Make(Data("/bytes"));
    zipped.SetIsZip(true);
    zipped.Start();
    ASSERT_TRUE(Answered());
    EXPECT_EQ(responses[0].Error(), "");
    EXPECT_EQ(responses[0].GetResponseText(), R"({"code":0,"updateUrl":"http://u/"})");

    // The same bytes without the zip flag reach the callback untouched.
    HTTPRequest plain = Make(Data("/bytes"));
    plain.Start();
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(responses[1].GetResponseText(), served);
}

TEST_F(HttpRequestTest, ZippedAnswerThatIsNoArchiveGivesAnEmptyText) {
    served = "plain text, not a zip archive";
    HTTPRequest request = Make(Data("/bytes"));
    request.SetIsZip(true);
    request.Start();
    ASSERT_TRUE(Answered());
    // The transfer itself succeeded, so the response carries no error; the failed unpacking shows
    // only as an empty text and a log line.
    EXPECT_EQ(responses[0].Error(), "");
    EXPECT_EQ(responses[0].GetResponseText(), "");
    EXPECT_TRUE(log.Has("ParseZipStream 解压失败"));
}

TEST_F(HttpRequestTest, ClearCancelsWithoutACallback) {
    HTTPRequest request = Make(Data("/held"));
    request.Start();
    // Waits until the server has the request, so that Clear meets a running transfer and not one
    // that is yet to start.
    ASSERT_TRUE(StepUntil([&] { return held.load() == 1; }));
    request.Clear();
    // The time-out timer is gone as soon as Clear returns, before the worker has ended.
    EXPECT_EQ(ui::Timers::Instance().count(), 0u);
    // The worker ends at once, well before the held answer would come.
    ASSERT_TRUE(StepUntil([&] { return request.requestStatus() == RequestStatus::Over; }));
    for (int i = 0; i < 10; ++i) engine.Step(0.1);
    EXPECT_TRUE(responses.empty());
}

TEST_F(HttpRequestTest, AStartedRequestOutlivesItsLastHandle) {
    {
        // The handle dies right after Start, most likely before the answer is there, so the
        // running request has to keep itself and its callback alive.
        HTTPRequest request = Make(Data("/echo"));
        request.Start();
    }
    ASSERT_TRUE(Answered());
    EXPECT_EQ(responses[0].Error(), "");
}

TEST_F(HttpRequestTest, RequestsNeedTheGameManagerObjectForTheirDispatcher) {
    AppFacade::Reset();
    // Takes away the object that carries the dispatcher. Start then logs the reason and returns:
    // no callback comes, not even with an error, and the status stays at Start.
    engine.DestroyImmediate(engine.FindNode("GameManager"));
    HTTPRequest request = Make(Data("/echo"));
    request.Start();
    EXPECT_TRUE(log.Has("HTTPRequest: no dispatcher \"Loom\""));
    for (int i = 0; i < 5; ++i) engine.Step(0.1);
    EXPECT_TRUE(responses.empty());
    EXPECT_EQ(request.requestStatus(), RequestStatus::Start);
}

TEST_F(HttpRequestTest, HttpsServerWhoseCertificateDoesNotValidateFails) {
    TempDir dir;
    // A self-signed certificate has no issuer that the client knows, so the check of the chain
    // must fail although the server itself works.
    testing_support::WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    auto tls = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    ASSERT_TRUE(tls->is_valid());
    // This second server takes over the TLS instance and serves a valid answer, so only the
    // certificate can make the request fail.
    LoopbackServer secure(std::move(tls));
    secure.server->Get(
        "/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    secure.Start();

    HttpData data(secure.Url("/x", "https"));
    data.SetMethod("GET");
    data.SetRetryCount(0);
    HTTPRequest request = Make(data);
    request.Start();
    ASSERT_TRUE(Answered());
    // Only one word is looked for, because the full wording comes from the TLS library and can
    // differ.
    EXPECT_NE(responses[0].Error().find("certificate"), std::string::npos) << responses[0].Error();
    EXPECT_EQ(responses[0].GetResponseText(), "");
}

}  // namespace
