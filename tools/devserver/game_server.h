#pragma once

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/game_script.h"
#include "devserver/game_session.h"

namespace devserver {

// The game server: a TCP server on 127.0.0.1 that speaks the game's frame format and answers from a
// script. It runs on one I/O thread of its own; the public calls may come from any thread.
class GameServer {
  public:
    explicit GameServer(GameScript script, std::function<void(const std::string&)> log = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Listens on `port` (0 picks a free one). Returns an error text, empty on success.
    std::string Start(int port);
    void Stop();
    int Port() const { return m_port; }

    // Sends an unsolicited message to every connected client; it needs an event id. Returns an error text.
    std::string Push(const ScriptedMessage& message);
    // Every request received so far, in arrival order.
    std::vector<ReceivedRequest> Requests() const;
    // Waits until at least `count` requests have arrived; false on time-out.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  private:
    void Accept();
    void Record(const ReceivedRequest& request);

    GameScript m_script;
    std::function<void(const std::string&)> m_log;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::vector<std::weak_ptr<GameSession>> m_sessions;  // I/O thread only
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_requestsMutex;
    mutable std::condition_variable m_requestArrived;
    std::vector<ReceivedRequest> m_requests;
};

}  // namespace devserver
