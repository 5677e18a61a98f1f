/*
 * Runs a real game server on a local port and talks to it through GameClient, checking both the
 * decoded messages and the way frames are cut on the wire. StartServer lays a small JSON script
 * over the defaults, and the client then connects, sends requests and reads replies in order.
 * Tests about compression, splitting and merging read raw bytes, because the framed readers would
 * hide the boundaries they check. The last test runs the same game server inside a DevServer next
 * to its HTTP port.
 */
#include "devserver/game_server.h"

#include <gtest/gtest.h>

#include "devserver/dev_server.h"
#include "devserver/game_client.h"

namespace devserver_test {
namespace {

using devserver::GameScript;
using devserver::GameServer;
using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;

class GameServerTest : public ::testing::Test {
  protected:
    // Starts a server with the defaults plus `scriptJson`.
    void StartServer(const char* scriptJson = "{}") {
        GameScript script = devserver::DefaultGameScript();
        ASSERT_EQ(devserver::ParseGameScript(scriptJson, script), "");
        m_server = std::make_unique<GameServer>(script);
        // Port 0 lets the system pick a free port, so tests can run side by side; clients must ask
        // Port() for the real one.
        ASSERT_EQ(m_server->Start(0), "");
        ASSERT_GT(m_server->Port(), 0);
    }

    // Reads raw bytes onto `bytes` until it holds at least `size` (or a read times out).
    static void ReadRaw(GameClient& client, std::string& bytes, size_t size) {
        while (bytes.size() < size) {
            std::optional<std::string> more = client.ReadOnce(milliseconds(5000));
            if (!more || more->empty()) break;
            bytes += *more;
        }
    }

    std::unique_ptr<GameServer> m_server;
};

TEST_F(GameServerTest, LoginExchangeEndsWithTheBundle) {
    StartServer(R"({"login_bundle": {"101": {"gold": 5}, "205": [1, 2]}})");
    GameClient client(m_server->Port());
    ASSERT_TRUE(client.Connected());

    client.SendRequest(0, 1, Json{{"account", "demo"}});
    // The dumps are compared as text, which also fixes the order of the keys.
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":0,"r":1,"p":{}})");
    client.SendRequest(3, 2);
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":3,"r":1,"p":{}})");
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":9998,"r":1,"p":{"101":{"gold":5},"205":[1,2]}})");

    // The server records requests on its own side of the connection, so the test waits for both
    // before it reads the list.
    ASSERT_TRUE(m_server->WaitForRequests(2, milliseconds(5000)));
    std::vector<devserver::ReceivedRequest> requests = m_server->Requests();
    EXPECT_EQ(requests[0].e, 0);
    EXPECT_EQ(requests[0].c, 1);
    EXPECT_EQ(requests[0].p, (Json{{"account", "demo"}}));
    EXPECT_EQ(requests[1].text, R"({"e":3,"c":2})");
    // The second request was sent without a payload, which is recorded as absent and not as an
    // empty object.
    EXPECT_FALSE(requests[1].p);
}

TEST_F(GameServerTest, ScriptedEventRepliesGzipFlaggedWithTheRequestEchoed) {
    StartServer(R"({"replies": {"20004": [{"echo": true, "gzip": true}, {"e": 20003, "r": 0}]}})");
    GameClient client(m_server->Port());
    client.SendRequest(20004, 1, Json{{"room", 7}});

    std::string bytes;
    // The header comes first because it holds the length needed to know how much more to read.
    ReadRaw(client, bytes, devserver::kFrameHeaderSize);
    ASSERT_GE(bytes.size(), devserver::kFrameHeaderSize);
    // Byte 5 of the header is the gzip flag.
    EXPECT_EQ(bytes[5], '\1');
    // The length is little-endian in bytes 0 to 3, so the loop starts at the highest byte. For
    // example 2C 01 00 00 gives 0, 0, 1 and then (1 << 8) | 0x2C = 300.
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    // `bytes` may already hold part of the body, or the start of the next reply, so the target
    // counts from the start of the frame and the body is cut out by length.
    ReadRaw(client, bytes, devserver::kFrameHeaderSize + length);
    std::string text;
    ASSERT_TRUE(devserver::Gunzip(bytes.substr(devserver::kFrameHeaderSize, length), text));
    EXPECT_EQ(text, R"({"e":20004,"r":1,"p":{"room":7}})");
}

TEST_F(GameServerTest, PushesOnConnectAndOnRequestOfTheApi) {
    StartServer(R"({"on_connect": [{"e": 15, "p": {"notice": "hi"}}]})");
    GameClient client(m_server->Port());
    // Reading the greeting first shows that the server has taken the connection before Push is
    // called below.
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":15,"r":1,"p":{"notice":"hi"}})");

    devserver::ScriptedMessage push;
    push.e = 20008;
    push.p = Json{{"turn", 2}};
    EXPECT_EQ(m_server->Push(push), "");
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":20008,"r":1,"p":{"turn":2}})");
    // A push answers no request, so there is no id to fall back on and the message is refused with
    // an error text.
    EXPECT_NE(m_server->Push(devserver::ScriptedMessage{}), "");  // no event id
}

TEST_F(GameServerTest, SplitFrameArrivesInSeveralReads) {
    // The split numbers are lengths of successive pieces, not offsets. The 200 ms gap keeps the
    // pieces from arriving together in one read.
    StartServer(R"({"replies": {"20010": {"p": {"k": "v"}, "split": [3, 10]}}, "split_gap_ms": 200})");
    GameClient client(m_server->Port());
    client.SendRequest(20010, 1);
    std::string expected = devserver::EncodeFrame(R"({"e":20010,"r":1,"p":{"k":"v"}})", false);

    std::vector<size_t> readSizes;
    std::string bytes;
    while (bytes.size() < expected.size()) {
        std::optional<std::string> more = client.ReadOnce(milliseconds(5000));
        if (!more || more->empty()) break;
        readSizes.push_back(more->size());
        bytes += *more;
    }
    EXPECT_EQ(bytes, expected);
    // The pieces of 3 and 10 bytes use up 13, and the rest of the frame follows as a third piece.
    EXPECT_EQ(readSizes, (std::vector<size_t>{3, 10, expected.size() - 13}));
}

TEST_F(GameServerTest, MergedFramesArriveInOneRead) {
    // merge_next joins a message with the one after it into a single write, so one read returns
    // two complete frames back to back.
    StartServer(R"({"replies": {"20011": [{"merge_next": true}, {"e": 20012, "r": 0}]}})");
    GameClient client(m_server->Port());
    client.SendRequest(20011, 1);
    std::optional<std::string> bytes = client.ReadOnce(milliseconds(5000));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, devserver::EncodeFrame(R"({"e":20011,"r":1})", false) +
                          devserver::EncodeFrame(R"({"e":20012,"r":0})", false));
}

TEST_F(GameServerTest, ClosesAfterNMessages) {
    StartServer(R"({"close_after": 2})");
    GameClient client(m_server->Port());
    client.SendRequest(0, 1);
    client.SendRequest(3, 2);
    // The reply to 0 and the reply to 3 go out; the bundle would be the third message.
    std::vector<std::string> frames = client.ReadFrames(3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], R"({"e":3,"r":1,"p":{}})");
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(GameServerTest, CloseFlagAndNonJsonFrame) {
    // The close flag takes effect after its own message, so the raw text still arrives before the
    // connection ends.
    StartServer(R"({"replies": {"20013": {"raw": "this is not json", "close": true}}})");
    GameClient client(m_server->Port());
    client.SendRequest(20013, 1);
    EXPECT_EQ(client.ReadFrames(1), std::vector<std::string>{"this is not json"});
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(GameServerTest, UndecodableRequestClosesTheConnection) {
    StartServer();
    GameClient client(m_server->Port());
    // The frame itself is well formed and only its content cannot be decoded. Such a request
    // closes the connection and is not recorded.
    client.SendBytes(devserver::EncodeFrame("garbage", false));
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST(DevServerGame, RunsBesideTheHttpServer) {
    devserver::Options options;
    options.gameServer = true;
    devserver::DevServer server(options);
    ASSERT_EQ(server.Start(), "");
    ASSERT_NE(server.Game(), nullptr);
    ASSERT_GT(server.GamePort(), 0);
    EXPECT_NE(server.GamePort(), server.Port());
    GameClient client(server.GamePort());
    client.SendRequest(1, 1);
    EXPECT_EQ(client.ReadMessage().dump(), R"({"e":1,"r":1,"p":{}})");
    EXPECT_EQ(client.ReadMessage()["e"], 9998);
    // Stopping the outer server must also end the game connections, which the client sees as a
    // close.
    server.Stop();
    EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
}  // namespace devserver_test
