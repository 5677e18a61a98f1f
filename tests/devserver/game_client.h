#pragma once
// A raw TCP client of the game server for the tests: sends frames, reads bytes and frames with time-outs.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/wire_format.h"

namespace devserver_test {

class GameClient {
  public:
    explicit GameClient(int port);
    ~GameClient();
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    void SendBytes(const std::string& bytes);
    // Sends the request body {"e", "c", "p"} as one plain frame.
    void SendRequest(int event, int call,
                     const std::optional<nlohmann::ordered_json>& payload = std::nullopt);

    // The bytes of one socket read; none on time-out; an empty string when the server closed.
    std::optional<std::string> ReadOnce(std::chrono::milliseconds timeout);
    // The next `count` frame bodies (inflated), fewer when the time runs out or the server closes.
    std::vector<std::string> ReadFrames(size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next frame body parsed as JSON (discarded value when none came).
    nlohmann::ordered_json ReadMessage(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the server closes the connection before `timeout`.
    bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    int m_fd = -1;
    devserver::FrameReader m_reader;
};

}  // namespace devserver_test
