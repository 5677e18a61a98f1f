// The game-server client: round trips with one request in flight against a loopback server speaking the
// wire format, the same with a minimal blocking-socket client (the floor), and frame parsing throughput.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "net/event.h"
#include "net/wire_format.h"
#include "net/zivu_client.h"

namespace {
using namespace Zivu;

// Answers every frame it receives with one ~100-byte message, on one connection at a time.
class EchoServer {
  public:
    // The address is zero-initialised, so the port passed to bind is 0 and the kernel picks a free
    // one; concurrent runs don't fight over a fixed number. The socket already listens before the
    // constructor returns, so a client may connect at once: the connection waits in the backlog
    // until Loop accepts it.
    EchoServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        // The chosen port is known only after bind, hence getsockname; it comes back in network
        // byte order.
        port = ntohs(addr.sin_port);
        // Started last, because Loop reads m_listen from the new thread.
        m_thread = std::thread([this] { Loop(); });
    }
    // Shutting the listening socket down wakes a thread blocked in accept, which then fails and
    // lets Loop return. A thread still serving a connection sits in recv instead, so the client
    // must be closed before the server is destroyed, or join waits for it.
    ~EchoServer() {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    int port = 0;

  private:
    void Loop() {
        // Encoded once, so answering a request costs the server a parse and a send, not an encode.
        const std::string reply =
            EncodeFrame(R"({"e":20000,"r":1,"p":{"text":"a reply of about one hundred bytes .........."}})");
        while (true) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // One parser per connection: half a frame left by a client that hung up can't run into
            // the next client's bytes.
            FrameParser parser;
            char buffer[65536];
            std::string error;
            while (true) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // Zero means the peer closed and a negative value an error; both end this
                // connection and go back to accept.
                if (n <= 0) break;
                // TCP keeps no message boundaries, so one read may hold part of a frame or
                // several. The reply is sent from the callback, once per frame, not once per read.
                parser.Feed(
                    buffer, static_cast<size_t>(n),
                    [&](const FrameParser::Frame&) { ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL); },
                    error);
            }
            ::close(fd);
        }
    }
    int m_listen = -1;
    std::thread m_thread;
};

// Receives the client's events by method name: FindMethod turns the registered string into a bound
// member function.
struct Counter : EventTarget {
    std::atomic<int> replies{0};
    bool connected = false;
    void onConnectStatus(const EventArgs& a) { connected = a[0].get<bool>(); }
    void onEventBackFromServer(const EventArgs&) { ++replies; }
    Method FindMethod(const std::string& name) override {
        // Static, so the table is built on the first lookup and shared by later ones.
        static const MethodTable<Counter> t{{"onConnectStatus", &Counter::onConnectStatus},
                                            {"onEventBackFromServer", &Counter::onEventBackFromServer}};
        return t.Bind(this, name);
    }
    std::string TargetName() const override { return "Counter"; }
};

void BM_ClientRoundTrip(benchmark::State& state) {
    EchoServer server;
    Counter counter;
    // Both handlers are registered before ConnectServer, so the connection status can't arrive
    // with nobody listening; the wait loop below would then spin forever.
    Event::registerOut("onConnectStatus", &counter, "onConnectStatus");
    Event::registerOut("onEventBackFromServer", &counter, "onEventBackFromServer");
    auto client = ZivuClient::Create();
    client->ConnectServer("127.0.0.1", server.port);
    while (!counter.connected) Event::processOutEvents();
    const std::vector<ScriptValue> args{"text",
                                        "a request of about one hundred bytes .........................."};
    for (auto _ : state) {
        // Taken before the send, so that even an instant reply makes the counter differ from it.
        // With 5 replies so far, the loop pumps events until the counter reads 6, which keeps one
        // request in flight.
        const int before = counter.replies;
        client->SendClientCall(20000, args);
        while (counter.replies == before) Event::processOutEvents();
    }
    state.SetItemsProcessed(state.iterations());
    // Closes the connection while the server still exists, which frees its thread from recv; the
    // server's destructor can then join it.
    client.reset();
    Event::clear();
}
// Wall time, since a round trip is partly spent in other threads and in the kernel, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_ClientRoundTrip)->UseRealTime();

void BM_BlockingEchoFloor(benchmark::State& state) {
    EchoServer server;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Without this, Nagle's algorithm may hold back small writes and the floor would measure its
    // delay.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Built outside the loop: the floor pays for sockets and parsing a reply, but not for encoding
    // a request.
    const std::string request =
        EncodeFrame(R"({"e":20000,"c":1,"p":{"text":"a request of about one hundred bytes ........"}})");
    FrameParser parser;
    std::string error;
    char buffer[65536];
    for (auto _ : state) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Set by the parser's callback, so a reply split over several reads keeps the loop
        // receiving until the frame is whole.
        bool got = false;
        while (!got) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            parser.Feed(
                buffer, static_cast<size_t>(n), [&](const FrameParser::Frame&) { got = true; }, error);
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}
BENCHMARK(BM_BlockingEchoFloor)->UseRealTime();

// A million copies of one small frame. The JSON body is 35 bytes, so the text is over 35 MB before
// framing is counted.
std::string ManyFrames() {
    std::string all;
    const std::string frame = EncodeFrame(R"({"e":20003,"r":1,"p":{"x":1,"y":2}})");
    for (int i = 0; i < 1000000; ++i) all += frame;
    return all;
}

void BM_FrameParser(benchmark::State& state) {
    const std::string all = ManyFrames();
    size_t frames = 0;
    std::string error;
    for (auto _ : state) {
        // A new parser for each pass, so no pass starts with state from the one before.
        FrameParser parser;
        // Fed in 64 KiB pieces, the size of the receive buffers above, so frames can be cut at a
        // piece's edge as they are on a socket. The last piece is whatever remains.
        for (size_t at = 0; at < all.size(); at += 65536)
            parser.Feed(
                all.data() + at, std::min<size_t>(65536, all.size() - at),
                [&](const FrameParser::Frame& f) { frames += f.body.size() > 0; }, error);
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_FrameParser)->Unit(benchmark::kMillisecond);

// Copies the same bytes that BM_FrameParser reads, so the two bytes-per-second figures compare
// directly.
void BM_MemcpyFloor(benchmark::State& state) {
    const std::string all = ManyFrames();
    std::vector<char> out(all.size());
    for (auto _ : state) {
        std::memcpy(out.data(), all.data(), all.size());
        // Tells the compiler that the memory may be read, so the copy can't be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);

}  // namespace
