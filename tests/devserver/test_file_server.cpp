/*
 * Requests files from a running server and checks status, headers and exact bytes, then calls the
 * path resolver directly. The fixture starts the server before each test body, over files that the
 * base fixture provides. Plain cases go through the HTTP client, while cases that depend on the
 * literal request text or on the connection closing write raw bytes to the port. The expected
 * bodies are cut from the same m_big string that the served file is compared with, so an offset
 * that is wrong by one shows up as a body mismatch.
 */
#include "devserver/file_server.h"

#include <gtest/gtest.h>

#include "devserver/http_client.h"
#include "devserver/server_fixture.h"

namespace devserver_test {
namespace {

class FileServerTest : public ServerFixture {
  protected:
    void SetUp() override {
        // The base set-up must run first, because StartServer works with the state it prepares.
        ServerFixture::SetUp();
        StartServer();
    }
};

TEST_F(FileServerTest, ServesWholeFiles) {
    HttpResult big = Get(Url("/Android/big.bin"));
    EXPECT_EQ(big.curlCode, 0);
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(big.body, m_big);
    EXPECT_EQ(big.Header("accept-ranges"), "bytes");

    // An empty file is still a normal 200 with an explicit length of 0, not an error or a missing
    // header.
    HttpResult empty = Get(Url("/Android/empty.bin"));
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.Header("content-length"), "0");
    EXPECT_EQ(empty.body, "");
}

TEST_F(FileServerTest, AnswersByteRangesWith206AndTheExactBytes) {
    // Both offsets are inclusive, as in the Content-Range header, so "0-99" is 100 bytes and
    // "50000-50000" is one byte. An open end or an end past the file stops at kBigSize - 1, and
    // "-16" means the last 16 bytes.
    struct Case {
        std::string range;
        size_t first;
        size_t last;
    };
    const Case cases[] = {
        {"0-99", 0, 99},
        {"999-", 999, kBigSize - 1},
        {"50000-50000", 50000, 50000},
        {"99990-200000", 99990, kBigSize - 1},
        {"-16", kBigSize - 16, kBigSize - 1},
    };
    // The ranges are repeated over both protocol versions, since a 206 is expected for HTTP/1.0
    // clients as well.
    for (bool http10 : {false, true}) {
        for (const Case& c : cases) {
            HttpResult result = Fetch({.url = Url("/Android/big.bin"), .range = c.range, .http10 = http10});
            SCOPED_TRACE(c.range + (http10 ? " HTTP/1.0" : " HTTP/1.1"));
            EXPECT_EQ(result.curlCode, 0);
            EXPECT_EQ(result.status, 206);
            EXPECT_EQ(result.Header("content-range"), "bytes " + std::to_string(c.first) + "-" +
                                                          std::to_string(c.last) + "/" +
                                                          std::to_string(kBigSize));
            // The + 1 turns the inclusive pair into a length: 0 to 99 gives substr(0, 100).
            EXPECT_EQ(result.body, m_big.substr(c.first, c.last - c.first + 1));
        }
    }
}

TEST_F(FileServerTest, IfRangeHonoursTheRangeOnlyForTheCurrentValidator) {
    // The validators are taken from a live answer, because the ETag and the date depend on the
    // file just written.
    const HttpResult whole = Get(Url("/Android/big.bin"));
    const std::string etag = whole.Header("etag");
    const std::string date = whole.Header("last-modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_TRUE(date.ends_with(" GMT")) << date;
    struct Case {
        std::string ifRange;
        long status;
    };
    // A matching ETag or date keeps the range and gives 206 from byte 1000. A foreign ETag or an
    // old date means the client's partial copy is stale, so the whole file comes back with 200.
    for (const Case& c : {Case{etag, 206}, Case{date, 206}, Case{"\"another\"", 200},
                          Case{"Thu, 01 Jan 1970 00:00:00 GMT", 200}}) {
        const HttpResult result =
            Fetch({.url = Url("/Android/big.bin"), .range = "1000-", .ifRange = c.ifRange});
        SCOPED_TRACE(c.ifRange);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.status == 206 ? m_big.substr(1000) : m_big);
        EXPECT_EQ(result.Header("etag"), etag);
    }
    // Another content gives another ETag.
    m_temp.Write("root/Android/big.bin", m_big + "x");
    // One appended byte is enough to change the ETag, which stops a client from joining pieces of
    // two different files.
    EXPECT_NE(Get(Url("/Android/big.bin")).Header("etag"), etag);
}

TEST_F(FileServerTest, RangeBeyondTheFileIs416WithTheSize) {
    HttpResult result = Fetch({.url = Url("/Android/small.txt"), .range = "999-"});
    EXPECT_EQ(result.status, 416);
    EXPECT_EQ(result.Header("content-range"), "bytes */15");
}

TEST_F(FileServerTest, Http10RequestGetsItsRangeAndAClosedConnection) {
    // The download engine's request: HTTP/1.0, no keep-alive, a range from a resume offset to the end.
    std::string answer =
        RawExchange(m_server->Port(), "GET /Android/small.txt HTTP/1.0\r\nRange: bytes=6-\r\n\r\n",
                    std::chrono::seconds(3));
    EXPECT_NE(answer.find(" 206 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("Content-Range: bytes 6-14/15\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    // Offsets 6 to 14 are the 9 bytes of "devserver".
    EXPECT_TRUE(answer.ends_with("\r\n\r\ndevserver")) << answer;  // read to the end: the server closed
}

TEST_F(FileServerTest, PathsThatClimbOutOfTheRootOrNameNoFileAre404) {
    m_temp.Write("outside.txt", "secret");
    // These requests are sent raw because curl by default removes "/../" from a URL before sending
    // it. The list covers plain and percent-encoded climbing, a directory and a missing file,
    // which are all answered alike.
    for (const char* path : {"/../outside.txt", "/Android/../../outside.txt", "/%2e%2e/outside.txt",
                             "/Android", "/Android/missing.bin"}) {
        std::string answer = RawExchange(m_server->Port(), std::string("GET ") + path + " HTTP/1.0\r\n\r\n",
                                         std::chrono::seconds(3));
        EXPECT_NE(answer.find(" 404 "), std::string::npos) << path << ": " << answer;
        EXPECT_EQ(answer.find("secret"), std::string::npos) << path;
    }
}

TEST(ResolveUnderRoot, KeepsInsideTheRoot) {
    testing_support::TempDir root;
    root.Write("a/b.txt", "x");
    // Empty and "." segments are dropped, but a ".." is refused even where the result would stay
    // inside the root, as in "/a/../a/b.txt". A path without a leading slash and an empty root
    // give nullopt too.
    EXPECT_EQ(devserver::ResolveUnderRoot(root.path(), "/a/b.txt"), root.path() / "a" / "b.txt");
    EXPECT_EQ(devserver::ResolveUnderRoot(root.path(), "//a/./b.txt"), root.path() / "a" / "b.txt");
    EXPECT_EQ(devserver::ResolveUnderRoot(root.path(), "/a/../a/b.txt"), std::nullopt);
    EXPECT_EQ(devserver::ResolveUnderRoot(root.path(), "a/b.txt"), std::nullopt);
    EXPECT_EQ(devserver::ResolveUnderRoot({}, "/a/b.txt"), std::nullopt);
}

}  // namespace
}  // namespace devserver_test
