// What an operator runs the devserver with: the listening address, the access log and the manifest the
// default web answer names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <regex>

#include "devserver/access_log.h"
#include "devserver/command_line.h"
#include "http_client.h"
#include "server_fixture.h"

namespace devserver_test {
namespace {

using Json = nlohmann::ordered_json;

// The parser gets argv in the shape main receives it, with the program name at index 0. The
// pointers borrow from `args`, which lives until the call returns. An empty result means success.
std::string Parse(std::vector<std::string> args, devserver::CommandLine& out) {
    std::vector<const char*> argv{"gamehost-devserver"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return devserver::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(OperatorCommandLine, ReadsHostAccessLogAndManifest) {
    testing_support::TempDir temp;
    devserver::CommandLine line;
    ASSERT_EQ(Parse({"--root", temp.str(), "--host", "0.0.0.0", "--access-log", temp / "access.log",
                     "--manifest", "game"},
                    line),
              "");
    EXPECT_EQ(line.options.host, "0.0.0.0");
    EXPECT_EQ(line.accessLogFile, temp / "access.log");
    // --manifest has no option of its own: it ends up as version_info in the single default web
    // answer.
    ASSERT_EQ(line.options.webAnswers.answers.size(), 1u);
    EXPECT_EQ(line.options.webAnswers.answers[0].answer["version_info"], "game");

    devserver::CommandLine plain;
    ASSERT_EQ(Parse({"--root", temp.str()}, plain), "");
    EXPECT_EQ(plain.options.host, "127.0.0.1");
    // Without the flag the key is absent, not empty.
    EXPECT_FALSE(plain.options.webAnswers.answers[0].answer.contains("version_info"));

    const std::string answers =
        temp.Write("answers.json", R"({"answers": [{"action": "9", "answer": {"code": 0}}]})");
    // Three refusals: a manifest next to an answers file, which supplies its own answers; a
    // manifest name that climbs out with ".."; and an empty host.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--root", temp.str(), "--web-answers", answers, "--manifest", "game"},
             {"--root", temp.str(), "--manifest", "../game"},
             {"--root", temp.str(), "--host", ""}}) {
        devserver::CommandLine refused;
        EXPECT_NE(Parse(args, refused), "") << args[2] << " " << args[3];
    }
}

TEST(OperatorBaseUrl, NamesAnAddressClientsCanReach) {
    // Wildcard addresses can be listened on but are no use as a destination, so they become the
    // loopback address. An IPv6 address needs brackets to keep its colons apart from the port. The
    // port is 0 because the server is not started.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "http://127.0.0.1:0"}, {"0.0.0.0", "http://127.0.0.1:0"},
        {"::", "http://127.0.0.1:0"},        {"192.168.1.20", "http://192.168.1.20:0"},
        {"::1", "http://[::1]:0"},
    };
    for (const auto& [host, url] : cases) {
        devserver::Options options;
        options.host = host;
        EXPECT_EQ(devserver::DevServer(options).BaseUrl(), url) << host;
    }
}

TEST(OperatorHost, AnAddressThatCannotBeBoundIsRefusedByName) {
    devserver::Options options;
    options.host = "203.0.113.77";  // a documentation address no interface here has
    devserver::DevServer server(options);
    // The error names the address and port that were asked for, so a mistyped host can be seen
    // from the message alone.
    EXPECT_EQ(server.Start(), "cannot listen on 203.0.113.77:0");
}

class AccessLogTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // The callback has to be in the options before StartServer is called. It captures this
        // fixture, whose lines and mutex must outlive the running server.
        m_options.accessLog = [this](const std::string& line) {
            // Requests are handled on server threads while the test runs on its own, so the list
            // is guarded.
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
        StartServer();
    }
    std::vector<std::string> Lines() {
        // Stopping comes before taking the lock, because a handler that is still logging needs the
        // same mutex to finish.
        m_server->Stop();  // every answered request has been logged once the server stopped
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST_F(AccessLogTest, WritesOneLinePerRequestWithEveryField) {
    // Offsets 10 to 109 are inclusive, which makes the 100 bytes expected in the log line below.
    EXPECT_EQ(Fetch({Url("/Android/big.bin"), {}, false, "10-109"}).status, 206);
    EXPECT_EQ(Get(Url("/Android/small.txt")).status, 200);
    EXPECT_EQ(Get(Url("/Android/none")).status, 404);
    EXPECT_EQ(Post(Url("/"), R"({"action": "9"})").status, 200);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // The time, the client port and the duration vary and are matched by shape only. The five
    // groups capture method, path, range, status and body size.
    const std::regex line(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1:\d+ (\S+) (\S+) (\S+) (\d+) (\d+) \d+\.\dms)");
    // A request without a range logs "-". The 404 and POST rows leave out the size, so their
    // length can change without breaking the test.
    const std::vector<std::vector<std::string>> expected = {
        {"GET", "/Android/big.bin", "bytes=10-109", "206", "100"},
        {"GET", "/Android/small.txt", "-", "200", "15"},
        {"GET", "/Android/none", "-", "404"},
        {"POST", "/", "-", "200"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
        // Group 0 is the whole match, so field f is in group f + 1. The loop runs over the
        // expected fields, which is how the shorter rows skip the size.
        for (size_t f = 0; f < expected[i].size(); ++f) EXPECT_EQ(m[f + 1], expected[i][f]) << lines[i];
    }
}

TEST(AccessLogLine, EscapesWhatWouldSplitTheLine) {
    httplib::Request req;
    req.method = "GET";
    // The path holds a line break followed by text shaped like a new log entry, which must stay
    // inside the one line.
    req.path = "/a b\n2026-01-01T00:00:00.000Z forged%";
    req.remote_addr = "127.0.0.1";
    req.remote_port = 4000;
    req.headers.emplace("Range", "bytes=0-1\r\nX");
    httplib::Response res;
    res.status = 404;
    res.body = "gone";
    // A default time point is the Unix epoch, which makes the timestamp predictable.
    const std::string line = devserver::AccessLogLine(req, res, std::chrono::system_clock::time_point{},
                                                      std::chrono::milliseconds(2));
    // Space, CR, LF and the percent sign become %20, %0D, %0A and %25. Escaping the percent sign
    // itself keeps the text reversible. The 4 is the length of "gone".
    EXPECT_EQ(line,
              "1970-01-01T00:00:00.000Z 127.0.0.1:4000 GET /a%20b%0A2026-01-01T00:00:00.000Z%20forged%25 "
              "bytes=0-1%0D%0AX 404 4 2.0ms");
}

TEST(DefaultWebAnswer, NamesTheManifestGiven) {
    int status = 0;
    const Json answer = Json::parse(devserver::AnswerUpdateQuery(devserver::DefaultWebAnswers("game"),
                                                                 R"({"action": "9"})", "http://h:1", status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer["version_info"], "game");
    // The default answer points at the root of the base URL passed in, with a slash added.
    EXPECT_EQ(answer["updateUrl"], "http://h:1/");
}

}  // namespace
}  // namespace devserver_test
