#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/faults.h"
#include "devserver/game_script.h"
#include "devserver/game_server.h"
#include "devserver/stop_flag.h"
#include "devserver/web_service.h"

namespace httplib {
class Server;
}

namespace devserver {

inline constexpr const char* kHost = "127.0.0.1";

struct Options {
    std::string host = kHost;    // address the HTTP server listens on
    std::filesystem::path root;  // served folder of the update server; empty = every file is 404
    int port = 0;                // HTTP port; 0 picks a free one
    std::string webPath = "/";   // path the web service answers POST on
    WebAnswers webAnswers = DefaultWebAnswers();
    std::vector<Fault> faults;     // file-server faults
    std::vector<Fault> webFaults;  // web-service faults
    bool gameServer = false;
    int gamePort = 0;
    GameScript gameScript = DefaultGameScript();
    std::function<void(const std::string&)> log;        // one line per request; none = quiet
    std::function<void(const std::string&)> accessLog;  // one access-log line per HTTP request; none = off
};

// The three local servers of the demo and the tests: the update server (files of `root` with byte ranges)
// and the web service on one HTTP port, and optionally the game server on a TCP port of its own.
//
//   DevServer server(options);
//   if (std::string error = server.Start(); !error.empty()) ...
//   server.Port(); server.BaseUrl(); server.Stop();
class DevServer {
  public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds and starts serving; returns an error text, empty on success.
    std::string Start();
    // Stops both servers; waits for the requests in progress (delays and throttles end early).
    void Stop();

    int Port() const { return m_port; }
    // "http://HOST:PORT", the value of the answers' base-URL placeholder; 127.0.0.1 for a host that
    // listens on every address ("0.0.0.0", "::").
    std::string BaseUrl() const;
    int GamePort() const { return m_game ? m_game->Port() : 0; }

    // Fault switches; they may be changed while the server runs.
    FaultSet& Faults() { return m_faults; }
    FaultSet& WebFaults() { return m_webFaults; }
    // The game server, none when it is not enabled.
    GameServer* Game() { return m_game.get(); }

  private:
    std::string StartHttp();
    void Route();

    Options m_options;
    FaultSet m_faults;
    FaultSet m_webFaults;
    std::shared_ptr<StopFlag> m_stop;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_httpThread;
    std::unique_ptr<GameServer> m_game;
    int m_port = 0;
};

}  // namespace devserver
