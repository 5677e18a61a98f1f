/*
 * Accepts loopback connections, hands each one to a GameSession and keeps a log of the requests
 * they report. Start opens the acceptor, queues the first accept and launches the I/O thread;
 * Accept then re-arms itself after each success. The session list belongs to that thread, so Stop
 * and Push post their work to it instead of touching the list. The request log is shared across
 * threads: Record appends under the mutex, Requests and WaitForRequests read under it.
 */
#include "devserver/game_server.h"

#include <algorithm>

namespace devserver {

GameServer::GameServer(GameScript script, std::function<void(const std::string&)> log)
    : m_script(std::move(script)), m_log(std::move(log)), m_acceptor(m_io) {}

GameServer::~GameServer() {
    Stop();
}

std::string GameServer::Start(int port) {
    if (m_thread.joinable()) return "the game server is already running";
    asio::error_code ec;
    asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) m_acceptor.bind(endpoint, ec);
    if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        asio::error_code ignored;
        m_acceptor.close(ignored);
        return "game server cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
    }
    // Read back from the socket because port 0 lets the system choose one.
    m_port = m_acceptor.local_endpoint(ec).port();
    // Must come before the thread starts: run() returns at once when the io_context has no work.
    Accept();
    m_thread = std::thread([this] { m_io.run(); });
    return "";
}

void GameServer::Stop() {
    if (!m_thread.joinable()) return;
    // Closing the acceptor and every session leaves the I/O thread without work, so it returns.
    asio::post(m_io, [this] {
        asio::error_code ignored;
        m_acceptor.close(ignored);
        for (const std::weak_ptr<GameSession>& weak : m_sessions) {
            if (auto session = weak.lock()) session->Close();
        }
        m_sessions.clear();
    });
    m_thread.join();
    // run() left the context stopped; restart() lets a later Start run it again.
    m_io.restart();
}

std::string GameServer::Push(const ScriptedMessage& message) {
    if (!message.e && !message.raw) return "a pushed message needs an event id";
    // The message is captured by value because the handler may run after Push has returned.
    asio::post(m_io, [this, message] {
        for (const std::weak_ptr<GameSession>& weak : m_sessions) {
            if (auto session = weak.lock()) session->Send({message}, nullptr);
        }
    });
    return "";
}

std::vector<ReceivedRequest> GameServer::Requests() const {
    std::lock_guard lock(m_requestsMutex);
    return m_requests;
}

bool GameServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_requestsMutex);
    return m_requestArrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void GameServer::Accept() {
    m_acceptor.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
        if (ec) return;  // the acceptor was closed
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        SessionContext context{&m_script, [this](const ReceivedRequest& request) { Record(request); }, m_log};
        auto session = std::make_shared<GameSession>(std::move(socket), std::move(context));
        // Sessions live through their own pending handlers, so the list holds weak pointers and
        // drops the dead ones at each new connection.
        std::erase_if(m_sessions, [](const std::weak_ptr<GameSession>& weak) { return weak.expired(); });
        m_sessions.push_back(session);
        session->Start();
        Accept();
    });
}

void GameServer::Record(const ReceivedRequest& request) {
    {
        std::lock_guard lock(m_requestsMutex);
        m_requests.push_back(request);
    }
    m_requestArrived.notify_all();
}

}  // namespace devserver
