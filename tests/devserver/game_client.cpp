/*
 * Connects to a port on the loopback interface and exchanges framed JSON messages with the server
 * there, with a time limit on each wait for input. Outgoing requests are built as JSON, framed and
 * written to the socket. Incoming bytes pass through a frame reader kept as a member, so part of a
 * frame, or frames beyond those asked for, wait there for the next call. Check Connected() after
 * construction, because a failed connection is not thrown.
 */
#include "devserver/game_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver_test {

GameClient::GameClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the descriptor goes back to -1, which makes Connected() false and keeps the
    // destructor from closing it a second time.
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

GameClient::~GameClient() {
    if (m_fd >= 0) close(m_fd);
}

void GameClient::SendBytes(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test process.
    send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void GameClient::SendRequest(int event, int call, const std::optional<nlohmann::ordered_json>& payload) {
    nlohmann::ordered_json body = {{"e", event}, {"c", call}};
    // Without a payload the "p" key is left out altogether, not sent as null.
    if (payload) body["p"] = *payload;
    SendBytes(devserver::EncodeFrame(body.dump(), false));
}

std::optional<std::string> GameClient::ReadOnce(std::chrono::milliseconds timeout) {
    pollfd poller{m_fd, POLLIN, 0};
    if (poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[65536];
    ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    // A receive error, such as a reset connection, gives the same empty string as an orderly
    // close.
    return n <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

std::vector<std::string> GameClient::ReadFrames(size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> frames;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    std::string error;
    while (frames.size() < count) {
        // Frames already buffered are taken before the socket is touched, since one read may have
        // brought several; waiting first could time out with a full frame at hand.
        if (m_reader.Next(text, error) == devserver::FrameReader::Result::Frame) {
            frames.push_back(text);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // One deadline covers the whole call, so a slow trickle of bytes cannot extend it.
        if (left.count() <= 0) break;
        std::optional<std::string> bytes = ReadOnce(left);
        if (!bytes || bytes->empty()) break;
        m_reader.Append(bytes->data(), bytes->size());
    }
    return frames;
}

nlohmann::ordered_json GameClient::ReadMessage(std::chrono::milliseconds timeout) {
    std::vector<std::string> frames = ReadFrames(1, timeout);
    if (frames.empty()) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    // With exceptions switched off, a body that is not valid JSON also comes back as the discarded
    // value.
    return nlohmann::ordered_json::parse(frames.front(), nullptr, false);
}

bool GameClient::WaitClosed(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Bytes that arrive while waiting are dropped without reaching m_reader, so later
        // ReadFrames calls will not see them.
        std::optional<std::string> bytes = ReadOnce(left);
        if (!bytes) return false;
        if (bytes->empty()) return true;
    }
}

}  // namespace devserver_test
