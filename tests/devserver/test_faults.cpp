/*
 * Checks fault rules at three levels: parsing their text form, choosing the rule for a request
 * path, and the effect on answers from a running server. A rule set goes through its rules in the
 * order they were added and keeps counts for each path, so the order of Add and Take calls decides
 * the expected results. The server tests start a real server over temporary files, add faults to
 * it while it runs, and then look at what an HTTP client receives.
 */
#include "devserver/faults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devserver/http_client.h"
#include "devserver/server_fixture.h"

namespace devserver_test {
namespace {

using devserver::Fault;
using devserver::FaultSet;
using devserver::ParseFault;
using std::chrono::milliseconds;

TEST(ParseFault, ReadsEveryKey) {
    Fault fault;
    // The second argument tells whether the text is a web fault; code, empty and zip are read with
    // true below, and path, drop and status with false here.
    ASSERT_EQ(ParseFault("path=/Android/,times=1,drop=100,length-delta=-10,rate=4000,status=503,delay=20",
                         false, fault),
              "");
    EXPECT_EQ(fault.pathPrefix, "/Android/");
    EXPECT_EQ(fault.times, 1);
    EXPECT_EQ(fault.dropAfterBytes, 100u);
    EXPECT_EQ(fault.lengthDelta, -10);
    EXPECT_EQ(fault.rateBytesPerSecond, 4000u);
    EXPECT_EQ(fault.status, 503);
    EXPECT_EQ(fault.delayMs, 20);

    // The same object is parsed into again on purpose, to show that values from the first text do
    // not linger. A key without a value, such as "empty", counts as switched on, and a plus sign
    // is allowed in the length change.
    ASSERT_EQ(ParseFault("code=7,empty,zip=1,length-delta=+5", true, fault), "");
    EXPECT_EQ(fault.code, 7);
    EXPECT_TRUE(fault.emptyBody);
    EXPECT_TRUE(fault.zipBody);
    EXPECT_EQ(fault.lengthDelta, 5);
    EXPECT_EQ(fault.pathPrefix, "");  // a fresh fault: global
}

TEST(ParseFault, ReadsTheFileFaults) {
    Fault fault;
    ASSERT_EQ(ParseFault("after=2,replace=Android/v3,range-start=7,html", false, fault), "");
    EXPECT_EQ(fault.after, 2);
    EXPECT_EQ(fault.replaceWith, "Android/v3");
    EXPECT_EQ(fault.rangeStart, 7u);
    EXPECT_TRUE(fault.htmlPage);
    // These keys change how a file is served, so they are refused for web faults.
    for (const char* web : {"replace=x", "range-start=1", "html"})
        EXPECT_NE(ParseFault(web, true, fault), "") << web;
    EXPECT_NE(ParseFault("after=-1", false, fault), "");
}

TEST(FaultSet, AfterSkipsTheFirstRequestsOfEachPath) {
    FaultSet faults;
    faults.Add(Fault{.pathPrefix = "/a", .times = 1, .status = 500});
    faults.Add(Fault{.pathPrefix = "/a", .after = 1, .status = 404});
    // The first rule answers request one and is then used up for "/a". The second rule skips one
    // request, and that skip was spent on request one although the other rule answered it, so it
    // answers from request two on.
    EXPECT_EQ(faults.Take("/a")->status, 500);
    EXPECT_EQ(faults.Take("/a")->status, 404);  // the second rule saw the first request too
    EXPECT_EQ(faults.Take("/a")->status, 404);
    // "/ab" matches the prefix "/a" but is a path of its own, so the first rule still has its one
    // use there.
    EXPECT_EQ(faults.Take("/ab")->status, 500);
}

TEST(ParseFault, RejectsBadFaults) {
    struct Case {
        const char* text;
        bool web;
    };
    // The rows cover web-only keys used in a file fault, a value that is not a number, numbers
    // outside the accepted range, an unknown key and a switch that is neither on nor off.
    for (Case c :
         {Case{"code=7", false}, Case{"zip", false}, Case{"drop=abc", false}, Case{"status=42", false},
          Case{"rate=0", false}, Case{"times=-1", false}, Case{"bogus=1", true}, Case{"empty=maybe", true}}) {
        Fault fault;
        // A marker value: if parsing wrote to the result before finding the error, 99 would be
        // lost.
        fault.delayMs = 99;
        EXPECT_NE(ParseFault(c.text, c.web, fault), "") << c.text;
        EXPECT_EQ(fault.delayMs, 99) << c.text;  // untouched on error
    }
}

TEST(FaultSet, CountsTimesPerPathAndKeepsRuleOrder) {
    FaultSet faults;
    faults.Add(Fault{.pathPrefix = "/Android/", .times = 1, .status = 500});
    // With no prefix this rule applies to any path, and with no times it does not run out, so it
    // catches what the first rule leaves.
    faults.Add(Fault{.status = 404});

    EXPECT_EQ(faults.Take("/Android/a")->status, 500);
    EXPECT_EQ(faults.Take("/Android/a")->status, 404);  // first rule used up for this path
    EXPECT_EQ(faults.Take("/Android/b")->status, 500);  // but not for another
    EXPECT_EQ(faults.Take("/iOS/a")->status, 404);
    faults.Clear();
    // With no rules left, Take returns an empty optional.
    EXPECT_FALSE(faults.Take("/Android/c"));
}

class FaultSwitchTest : public ServerFixture {
  protected:
    void SetUp() override {
        // The base set-up writes the served files and has to run before the server starts.
        ServerFixture::SetUp();
        StartServer();
    }
    HttpResult GetBig() { return Get(Url("/Android/big.bin")); }
};

TEST_F(FaultSwitchTest, DropClosesTheConnectionAfterNBodyBytes) {
    m_server->Faults().Add(Fault{.dropAfterBytes = 1000});
    HttpResult whole = GetBig();
    // The full length is announced but only 1000 bytes follow, which is how curl recognises a body
    // cut short.
    EXPECT_EQ(whole.curlCode, 18);  // CURLE_PARTIAL_FILE
    EXPECT_EQ(whole.Header("content-length"), std::to_string(kBigSize));
    EXPECT_EQ(whole.body, m_big.substr(0, 1000));

    HttpResult range = Fetch({.url = Url("/Android/big.bin"), .range = "999-", .http10 = true});
    EXPECT_EQ(range.status, 206);
    // The limit counts bytes of this answer, not offsets in the file: starting at 999, the client
    // still gets 1000 bytes, 999 to 1998.
    EXPECT_EQ(range.body, m_big.substr(999, 1000));
}

TEST_F(FaultSwitchTest, WrongContentLengthIsAnnounced) {
    m_server->Faults().Add(Fault{.pathPrefix = "/Android/big", .lengthDelta = 100});
    m_server->Faults().Add(Fault{.pathPrefix = "/Android/small", .lengthDelta = -5});

    HttpResult longer = GetBig();
    EXPECT_EQ(longer.Header("content-length"), std::to_string(kBigSize + 100));
    EXPECT_EQ(longer.curlCode, 18);  // the promised extra bytes never come
    EXPECT_EQ(longer.body, m_big);

    HttpResult shorter = Get(Url("/Android/small.txt"));
    EXPECT_EQ(shorter.curlCode, 0);
    // The file has 15 bytes, and 15 - 5 = 10 are announced; the client stops after "hello devs"
    // and sees no error.
    EXPECT_EQ(shorter.Header("content-length"), "10");
    EXPECT_EQ(shorter.body, "hello devs");
}

TEST_F(FaultSwitchTest, RateLimitStretchesTheTransfer) {
    m_server->Faults().Add(Fault{.rateBytesPerSecond = 200000});
    HttpResult result = GetBig();
    EXPECT_EQ(result.curlCode, 0);
    EXPECT_EQ(result.body, m_big);
    // 100000 bytes at 200000 B/s: the last piece may leave at 0.45 s at the earliest.
    EXPECT_GE(result.elapsed, milliseconds(400));
}

TEST_F(FaultSwitchTest, StatusAndDelay) {
    m_server->Faults().Add(Fault{.pathPrefix = "/Android/small", .status = 503});
    m_server->Faults().Add(Fault{.pathPrefix = "/Android/big", .delayMs = 300});

    HttpResult failed = Get(Url("/Android/small.txt"));
    EXPECT_EQ(failed.status, 503);
    // The error answer must not carry the file's own content.
    EXPECT_NE(failed.body, "hello devserver");

    HttpResult delayed = GetBig();
    EXPECT_EQ(delayed.status, 200);
    EXPECT_EQ(delayed.body, m_big);
    EXPECT_GE(delayed.elapsed, milliseconds(300));
}

TEST_F(FaultSwitchTest, FirstKRequestsOfAPathFailThenItSucceeds) {
    m_server->Faults().Add(Fault{.pathPrefix = "/Android/", .times = 2, .dropAfterBytes = 10});
    // Each of the two uses cuts the body to ten bytes; the third request for the same path finds
    // the rule used up.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(GetBig().body, m_big.substr(0, 10)) << attempt;
    HttpResult third = GetBig();
    EXPECT_EQ(third.curlCode, 0);
    EXPECT_EQ(third.body, m_big);
    // Another path under the prefix has its own count.
    EXPECT_EQ(Get(Url("/Android/small.txt")).body, "hello devs");
}

TEST_F(FaultSwitchTest, ReplaceServesAnotherFileWithItsValidators) {
    m_temp.Write("root/Android/other.txt", "the file as it is now");
    // Fetched before the fault is added, so this request does not use up the one that "after" lets
    // through.
    const HttpResult before = Get(Url("/Android/small.txt"));
    m_server->Faults().Add(
        Fault{.pathPrefix = "/Android/small.txt", .after = 1, .replaceWith = "Android/other.txt"});
    EXPECT_EQ(Get(Url("/Android/small.txt")).body, "hello devserver");  // the first request
    const HttpResult changed = Get(Url("/Android/small.txt"));
    EXPECT_EQ(changed.body, "the file as it is now");
    EXPECT_NE(changed.Header("etag"), before.Header("etag"));
    // A resume that still names the old file gets the new one whole.
    const HttpResult resumed =
        Fetch({.url = Url("/Android/small.txt"), .range = "5-", .ifRange = before.Header("etag")});
    // The entity tag in If-Range no longer matches the file now served, so the range is ignored
    // and the status is 200, not 206.
    EXPECT_EQ(resumed.status, 200);
    EXPECT_EQ(resumed.body, "the file as it is now");
}

TEST_F(FaultSwitchTest, RangeStartAnswersFromAnotherByte) {
    m_server->Faults().Add(Fault{.rangeStart = 10});
    const HttpResult result = Fetch({.url = Url("/Android/big.bin"), .range = "500-"});
    EXPECT_EQ(result.status, 206);
    // The answer is consistent in itself, with header and body both starting at byte 10, but it is
    // not the requested 500. Only a client that compares Content-Range with its own request
    // notices.
    EXPECT_EQ(result.Header("content-range"),
              "bytes 10-" + std::to_string(kBigSize - 1) + "/" + std::to_string(kBigSize));
    EXPECT_EQ(result.body, m_big.substr(10));
}

TEST_F(FaultSwitchTest, HtmlAnswersAnErrorPageWith200) {
    m_server->Faults().Add(Fault{.htmlPage = true});
    const HttpResult result = Get(Url("/Android/big.bin"));
    // The status looks like success, so only the content type and the body show that this is not
    // the file.
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.Header("content-type"), "text/html");
    EXPECT_NE(result.body.find("<html>"), std::string::npos);
}

TEST_F(FaultSwitchTest, StopEndsALongDelayAtOnce) {
    m_server->Faults().Add(Fault{.delayMs = 600000});
    // The request blocks until it is answered or cut off, so it runs in its own thread while this
    // one calls Stop.
    std::thread client([&] { GetBig(); });
    // Give the request time to reach the delay; Stop must then not wait for it to run out.
    std::this_thread::sleep_for(milliseconds(200));
    const auto stopping = std::chrono::steady_clock::now();
    m_server->Stop();
    // The join comes before the time is taken, so the measurement also covers the client getting
    // its connection back; a thread still joinable when destroyed would end the process.
    client.join();
    // Far below the ten-minute delay: Stop cut it short instead of waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
}

}  // namespace
}  // namespace devserver_test
