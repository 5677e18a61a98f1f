/*
 * Runs a ZivuClient against real sockets on the loopback address and checks the events it reports.
 * Socket work happens off the test thread, so events wait in the queue of Event until Drain
 * processes them on the test thread, where Glue turns them into lines of text in `seen`. Tests
 * therefore wait in bounded loops before they compare. Two further servers, one that never accepts
 * and one that never reads, bring about the connect timeout and the queue cap.
 */
#include "net/zivu_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/log_capture.h"
#include "support/raw_tcp_server.h"

namespace {
using namespace Zivu;
using testing_support::RawTcpServer;

// Receives the client's out-events the way the network glue does, on the "main" (test) thread.
struct Glue : EventTarget {
    // Lines in order of arrival: "status true" for a connect result, or the id, the result code
    // and the dumped payload, as in "101 1 {"k":1}".
    std::vector<std::string> seen;
    void onConnectStatus(const EventArgs& a) {
        seen.push_back(std::string("status ") + (a[0].get<bool>() ? "true" : "false"));
    }
    void onEventBackFromServer(const EventArgs& a) {
        seen.push_back(std::to_string(a[0].get<int>()) + " " + std::to_string(a[1].get<int>()) + " " +
                       a[2].dump());
    }
    // Events name their handler by a string; the table maps that name to a member function and
    // binds it to this object.
    Method FindMethod(const std::string& name) override {
        static const MethodTable<Glue> t{{"onConnectStatus", &Glue::onConnectStatus},
                                         {"onEventBackFromServer", &Glue::onEventBackFromServer}};
        return t.Bind(this, name);
    }
    std::string TargetName() const override { return "Glue"; }
};

class ZivuClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Handlers are registered before the client exists, so its first event already has a
        // receiver.
        Event::registerOut("onConnectStatus", &glue, "onConnectStatus");
        Event::registerOut("onEventBackFromServer", &glue, "onEventBackFromServer");
        client = ZivuClient::Create();
        // Also shows that the client of the preceding test is gone, since Create refuses a second
        // one.
        ASSERT_NE(client, nullptr);
    }
    // Event is shared by the tests of this process and was given the address of glue, which dies
    // with the fixture, so it must be cleared here. The client goes first, so that events it has
    // queued by then are dropped as well.
    void TearDown() override {
        client.reset();
        Event::clear();
    }
    // Drains the queue until `n` events were seen (real time, bounded: the events come from a socket).
    bool Drain(size_t n) {
        // `n` counts from the start of the test, not from this call. 300 rounds of 10 ms give up
        // after about three seconds.
        for (int i = 0; i < 300 && glue.seen.size() < n; ++i) {
            Event::processOutEvents();
            if (glue.seen.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return glue.seen.size() >= n;
    }
    void Connect() {
        // Counting from the current size lets a test connect a second time after earlier events.
        const size_t before = glue.seen.size();
        client->ConnectServer("127.0.0.1", server.port());
        ASSERT_TRUE(Drain(before + 1));
        ASSERT_EQ(glue.seen.back(), "status true");
        // The client's connect can succeed while the connection still sits in the kernel's accept
        // queue, so the server side is waited for separately.
        ASSERT_TRUE(server.WaitForClient());
    }
    // Bodies the server received, in order.
    std::vector<std::string> Bodies() {
        std::vector<std::string> out;
        const std::string bytes = server.received();
        // Walks from frame to frame: 6 header bytes with the length low byte first, then n body
        // bytes. A body still arriving would come out short, so wait for its bytes before calling
        // this.
        for (size_t at = 0; at + 6 <= bytes.size();) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            const size_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24);
            out.push_back(bytes.substr(at + 6, n));
            at += 6 + n;
        }
        return out;
    }

    // Declared first and so destroyed last, after the server and the client.
    testing_support::LogCapture log;
    RawTcpServer server;
    Glue glue;
    std::unique_ptr<ZivuClient> client;
};

TEST_F(ZivuClientTest, OneInstanceOnly) {
    EXPECT_EQ(ZivuClient::Create(), nullptr);
    EXPECT_TRUE(log.Has("Only one instance of ZivuClient!"));
    EXPECT_EQ(ZivuClient::app(), client.get());
}

TEST_F(ZivuClientTest, SendsFramesInOrderAndDeliversMessagesOfOneRead) {
    Connect();
    client->SendClientCall(20007, {"name", "abc", "count", 3.0});
    client->SendClientCall(20005, {});
    // Call ids start at 1 and grow by one per call sent. An empty argument list leaves "p" out
    // altogether.
    const std::vector<std::string> expected{R"({"e":20007,"c":1,"p":{"name":"abc","count":3}})",
                                            R"({"e":20005,"c":2})"};
    // 12 stands for the two 6-byte headers.
    ASSERT_TRUE(server.WaitForBytes(12 + expected[0].size() + expected[1].size()));
    EXPECT_EQ(Bodies(), expected);

    // Both frames go out in one Send, so that a single read can hold more than one message.
    // seen[0] is the connect status, hence the indexes from 1.
    server.Send(EncodeFrame(R"({"e":3,"r":0})") + EncodeFrame(R"({"e":101,"r":1,"p":{"k":1}})"));
    ASSERT_TRUE(Drain(3));
    EXPECT_EQ(glue.seen[1], "3 0 null");
    EXPECT_EQ(glue.seen[2], "101 1 {\"k\":1}");
    // Message 3 with result 0 does not count as entering the game; the same message with result 1
    // does.
    EXPECT_FALSE(client->isEnterGame());
    server.Send(EncodeFrame(R"({"e":3,"r":1})"));
    ASSERT_TRUE(Drain(4));
    EXPECT_TRUE(client->isEnterGame());
}

// The stray byte 0xFF arrives as the replacement character U+FFFD instead of costing the message,
// and 5.0 is taken as 5. Neither ends the connection.
TEST_F(ZivuClientTest, ABadByteOrAWholeNumberWithAFractionKeepsTheConnection) {
    Connect();
    server.Send(EncodeFrame("{\"e\":7,\"r\":1,\"p\":\"a\xff"
                            "b\"}") +
                EncodeFrame(R"({"e":5.0,"r":1.0})"));
    ASSERT_TRUE(Drain(3));
    EXPECT_EQ(glue.seen[1],
              "7 1 \"a\xEF\xBF\xBD"
              "b\"");
    EXPECT_EQ(glue.seen[2], "5 1 null");
    EXPECT_TRUE(client->IsConnecting());
}

TEST_F(ZivuClientTest, LostConnectionIsReportedOnceAndCallIdsContinue) {
    Connect();
    for (int i = 0; i < 5; ++i) client->SendClientCall(20000, {});
    // Each frame has 23 bytes: 6 of header and 17 of {"e":20000,"c":1}.
    ASSERT_TRUE(server.WaitForBytes(5 * 23));
    server.DropClient();
    ASSERT_TRUE(Drain(2));
    // This message comes from the client itself, not from the server: id -1 tells the script side
    // that the connection is lost.
    EXPECT_EQ(glue.seen[1], "-1 1 {}");
    EXPECT_FALSE(client->IsConnecting());
    // The loss is already reported, so neither a Close nor a late disconnect may add a second
    // notice.
    client->Close();
    client->OnDisconnected("again");
    // Gives a wrongly repeated notice time to reach the queue before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Event::processOutEvents();
    EXPECT_EQ(glue.seen.size(), 2u);

    // Without this the 115 bytes of the first connection would satisfy the wait for 23 at once.
    server.ClearReceived();
    Connect();
    client->SendClientCall(20000, {});
    ASSERT_TRUE(server.WaitForBytes(23));
    // Five calls went out before the loss, so the next id is 6: reconnecting does not restart the
    // counter.
    EXPECT_EQ(Bodies().back(), R"({"e":20000,"c":6})");
}

// The cache holds one entry per event id, so the second 20005 replaces the first and {"a":2} is
// what goes out. Id 1 is not cached at all. The request is sent with call id 1 although three
// calls came before it, so calls made while disconnected use up no ids.
TEST_F(ZivuClientTest, RequestsWhileDisconnectedGoToTheCache) {
    client->SendClientCall(20005, {"a", 1.0});
    client->SendClientCall(20005, {"a", 2.0});
    client->SendClientCall(1, {"x", 1.0});
    EXPECT_EQ(client->requestCacheSize(), 1u);
    EXPECT_FALSE(client->SendRequestToCache());  // not connected: nothing sent, cache kept
    EXPECT_EQ(client->requestCacheSize(), 1u);
    Connect();
    EXPECT_TRUE(client->SendRequestToCache());
    EXPECT_FALSE(client->hasRequestCache());
    ASSERT_TRUE(server.WaitForBytes(6 + 27));
    EXPECT_EQ(Bodies(), (std::vector<std::string>{R"({"e":20005,"c":1,"p":{"a":2}})"}));
}

TEST_F(ZivuClientTest, OversizedDeclaredLengthClosesWithOneNotice) {
    Connect();
    // The explicit length 7 keeps the zero bytes of the header in the string. The bad header
    // follows a good frame in the same Send, to show that the good one is still delivered.
    server.Send(EncodeFrame(R"({"e":7,"r":1})") + std::string("\xff\xff\xff\x7f\x00\x00{", 7));
    ASSERT_TRUE(Drain(3));
    EXPECT_EQ(glue.seen[1], "7 1 null");  // what came before the bad header is kept
    EXPECT_EQ(glue.seen[2], "-1 1 {}");
    EXPECT_TRUE(log.Has("exceeds the limit"));
    EXPECT_FALSE(client->IsConnecting());
}

TEST_F(ZivuClientTest, UnknownHostAndRefusedConnection) {
    // The top-level domain .invalid is reserved and never resolves.
    client->ConnectServer("no-such-host.invalid", 1);
    // The name is resolved on the I/O thread: the error arrives later, and no status follows it.
    for (int i = 0; i < 300 && !log.Has("===------ConnectServer Host invalid "); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(log.Has("===------ConnectServer Host invalid no-such-host.invalid"));
    Event::processOutEvents();
    EXPECT_TRUE(glue.seen.empty());
    // Read before the server is destroyed, since this is the port that must refuse.
    const int port = server.port();
    // The server is a member of the fixture, so it is destroyed and rebuilt in place; the
    // fixture's own destructor needs a live object there.
    server.~RawTcpServer();
    new (&server) RawTcpServer();  // a fresh server on another port: the old one refuses
    client->ConnectServer("127.0.0.1", port);
    ASSERT_TRUE(Drain(1));
    EXPECT_EQ(glue.seen.back(), "status false");
}

// A listener that never accepts, with a backlog of one that the test fills itself: the kernel drops
// every later SYN, so a connect to it neither succeeds nor fails.
struct BlackHole {
    BlackHole() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 0);
        // The port was left at 0, so the kernel picked a free one; getsockname reads it back into
        // addr, which the filler then connects to.
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // This blocking connect returns once the handshake is done, so the one place in the queue
        // is taken before the client tries.
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~BlackHole() {
        ::close(filler);
        ::close(listener);
    }
    int listener = -1, filler = -1, port = 0;
};

TEST_F(ZivuClientTest, AConnectThatHangsEndsAtTheConnectTimeout) {
    // The limit is static and would carry over into later tests, so the old value is put back on
    // the last line.
    const double saved = ZivuClient::connectTimeoutSeconds;
    ZivuClient::connectTimeoutSeconds = 0.3;
    BlackHole hole;
    client->ConnectServer("127.0.0.1", hole.port);
    ASSERT_TRUE(Drain(1));
    // A timeout looks the same to the event receiver as a refusal: one "status false" and no loss
    // notice. Only the log tells them apart.
    EXPECT_EQ(glue.seen, (std::vector<std::string>{"status false"}));
    EXPECT_TRUE(log.Has("ConnectServer Exception connect timed out"));
    EXPECT_FALSE(client->IsConnecting());
    ZivuClient::connectTimeoutSeconds = saved;
}

// A server that accepts and then never reads.
struct DeafServer {
    DeafServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // accept blocks until a client comes, so it runs on its own thread and the test can go on
        // to connect.
        thread = std::thread([this] { client = ::accept(listener, nullptr, nullptr); });
    }
    // The shutdown wakes an accept that is still waiting; without it the join would hang if no
    // client ever came.
    ~DeafServer() {
        ::shutdown(listener, SHUT_RDWR);
        thread.join();
        if (client >= 0) ::close(client);
        ::close(listener);
    }
    int listener = -1, port = 0;
    // Written by the accepting thread; -1 means that nobody connected and there is nothing to
    // close.
    std::atomic<int> client{-1};
    std::thread thread;
};

TEST_F(ZivuClientTest, AServerThatStopsReadingIsDroppedAtTheQueueCap) {
    const size_t saved = ZivuClient::maxQueuedBytes;
    // One MiB, the 1048576 that the log text names.
    ZivuClient::maxQueuedBytes = 1024 * 1024;
    DeafServer deaf;
    client->ConnectServer("127.0.0.1", deaf.port);
    ASSERT_TRUE(Drain(1));
    ASSERT_EQ(glue.seen.back(), "status true");
    // At 64 KiB a call, 2000 calls offer 125 MiB, far more than the socket buffers and the cap
    // take together.
    const std::vector<ScriptValue> args{"blob", std::string(64 * 1024, 'x')};
    // The socket buffers take some megabytes first; then the queue fills and the connection is closed.
    int sent = 0;
    for (; sent < 2000 && client->IsConnecting(); ++sent) client->SendClientCall(20000, args);
    EXPECT_FALSE(client->IsConnecting());
    // Shows that the loop ended because the client gave up, not because the calls ran out.
    EXPECT_LT(sent, 2000);
    ASSERT_TRUE(Drain(2));
    EXPECT_EQ(glue.seen[1], "-1 1 {}");
    EXPECT_TRUE(log.Has("bytes wait to be sent, more than 1048576"));
    client->SendClientCall(20000, args);  // now cached, and no second notice
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Event::processOutEvents();
    EXPECT_EQ(glue.seen.size(), 2u);
    ZivuClient::maxQueuedBytes = saved;
}

}  // namespace
