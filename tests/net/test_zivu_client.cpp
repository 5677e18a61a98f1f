#include "net/zivu_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "raw_server.h"
#include "support/log_capture.h"

namespace {
using namespace Zivu;
using testing_support::RawServer;

// Receives the client's out-events the way the network glue does, on the "main" (test) thread.
struct Glue : EventTarget {
    std::vector<std::string> seen;
    void onConnectStatus(const EventArgs& a) {
        seen.push_back(std::string("status ") + (a[0].get<bool>() ? "true" : "false"));
    }
    void onEventBackFromServer(const EventArgs& a) {
        seen.push_back(std::to_string(a[0].get<int>()) + " " + std::to_string(a[1].get<int>()) + " " +
                       a[2].dump());
    }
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
        Event::registerOut("onConnectStatus", &glue, "onConnectStatus");
        Event::registerOut("onEventBackFromServer", &glue, "onEventBackFromServer");
        client = ZivuClient::Create();
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        client.reset();
        Event::clear();
    }
    // Drains the queue until `n` events were seen (real time, bounded: the events come from a socket).
    bool Drain(size_t n) {
        for (int i = 0; i < 300 && glue.seen.size() < n; ++i) {
            Event::processOutEvents();
            if (glue.seen.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return glue.seen.size() >= n;
    }
    void Connect() {
        const size_t before = glue.seen.size();
        client->ConnectServer("127.0.0.1", server.port());
        ASSERT_TRUE(Drain(before + 1));
        ASSERT_EQ(glue.seen.back(), "status true");
        ASSERT_TRUE(server.WaitForClient());
    }
    // Bodies the server received, in order.
    std::vector<std::string> Bodies() {
        std::vector<std::string> out;
        const std::string bytes = server.received();
        for (size_t at = 0; at + 6 <= bytes.size();) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            const size_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24);
            out.push_back(bytes.substr(at + 6, n));
            at += 6 + n;
        }
        return out;
    }

    testing_support::LogCapture log;
    RawServer server;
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
    const std::vector<std::string> expected{R"({"e":20007,"c":1,"p":{"name":"abc","count":3}})",
                                            R"({"e":20005,"c":2})"};
    ASSERT_TRUE(server.WaitForBytes(12 + expected[0].size() + expected[1].size()));
    EXPECT_EQ(Bodies(), expected);

    server.Send(EncodeFrame(R"({"e":3,"r":0})") + EncodeFrame(R"({"e":101,"r":1,"p":{"k":1}})"));
    ASSERT_TRUE(Drain(3));
    EXPECT_EQ(glue.seen[1], "3 0 null");
    EXPECT_EQ(glue.seen[2], "101 1 {\"k\":1}");
    EXPECT_FALSE(client->isEnterGame());
    server.Send(EncodeFrame(R"({"e":3,"r":1})"));
    ASSERT_TRUE(Drain(4));
    EXPECT_TRUE(client->isEnterGame());
}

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
    ASSERT_TRUE(server.WaitForBytes(5 * 23));
    server.DropClient();
    ASSERT_TRUE(Drain(2));
    EXPECT_EQ(glue.seen[1], "-1 1 {}");
    EXPECT_FALSE(client->IsConnecting());
    client->Close();
    client->OnDisconnected("again");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Event::processOutEvents();
    EXPECT_EQ(glue.seen.size(), 2u);

    server.ClearReceived();
    Connect();
    client->SendClientCall(20000, {});
    ASSERT_TRUE(server.WaitForBytes(23));
    EXPECT_EQ(Bodies().back(), R"({"e":20000,"c":6})");
}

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
    server.Send(EncodeFrame(R"({"e":7,"r":1})") + std::string("\xff\xff\xff\x7f\x00\x00{", 7));
    ASSERT_TRUE(Drain(3));
    EXPECT_EQ(glue.seen[1], "7 1 null");  // what came before the bad header is kept
    EXPECT_EQ(glue.seen[2], "-1 1 {}");
    EXPECT_TRUE(log.Has("exceeds the limit"));
    EXPECT_FALSE(client->IsConnecting());
}

TEST_F(ZivuClientTest, UnknownHostAndRefusedConnection) {
    client->ConnectServer("no-such-host.invalid", 1);
    EXPECT_TRUE(log.Has("===------ConnectServer Host invalid "));
    const int port = server.port();
    server.~RawServer();
    new (&server) RawServer();  // a fresh server on another port: the old one refuses
    client->ConnectServer("127.0.0.1", port);
    ASSERT_TRUE(Drain(1));
    EXPECT_EQ(glue.seen.back(), "status false");
}

}  // namespace
