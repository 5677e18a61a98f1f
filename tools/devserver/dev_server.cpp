#include "devserver/dev_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

#include "devserver/access_log.h"
#include "devserver/file_server.h"

namespace devserver {
namespace {

// Enough connection threads for the download engine's ten parallel transfers, each possibly throttled.
constexpr size_t kHttpThreads = 16;
constexpr int kListenBacklog = 128;

std::string StatusLine(const httplib::Request& req, const httplib::Response& res) {
    std::string line = req.method + " " + req.path + " " + std::to_string(res.status);
    if (req.has_header("Range")) line += " (" + req.get_header_value("Range") + ")";
    return line;
}

}  // namespace

DevServer::DevServer(Options options) : m_options(std::move(options)) {
    for (const Fault& fault : m_options.faults) m_faults.Add(fault);
    for (const Fault& fault : m_options.webFaults) m_webFaults.Add(fault);
}

DevServer::~DevServer() {
    Stop();
}

std::string DevServer::BaseUrl() const {
    const std::string& host = m_options.host;
    const std::string shown = host == "0.0.0.0" || host == "::"     ? std::string(kHost)
                              : host.find(':') != std::string::npos ? "[" + host + "]"
                                                                    : host;
    return "http://" + shown + ":" + std::to_string(m_port);
}

std::string DevServer::Start() {
    if (m_http) return "the server is already running";
    if (std::string error = StartHttp(); !error.empty()) return error;
    if (!m_options.gameServer) return "";
    m_game = std::make_unique<GameServer>(m_options.gameScript, m_options.log);
    if (std::string error = m_game->Start(m_options.gamePort); !error.empty()) {
        m_game.reset();
        Stop();
        return error;
    }
    return "";
}

std::string DevServer::StartHttp() {
    m_stop = std::make_shared<StopFlag>();
    m_http = std::make_unique<httplib::Server>();
    m_http->new_task_queue = [] { return new httplib::ThreadPool(kHttpThreads); };
    // One request per connection ("Connection: close" on every answer, HTTP/1.0 and 1.1 alike): an idle
    // kept-alive connection would hold up Stop until it timed out.
    m_http->set_keep_alive_max_count(1);
    m_http->set_keep_alive_timeout(1);
    // The library's default also turns on port sharing, with which a second server could listen on a port
    // in use and take every other request. Address reuse alone only skips the wait after a restart.
    socket_t listener = INVALID_SOCKET;
    m_http->set_socket_options([&listener](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listener = sock;
    });
    Route();
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(m_options.host);
    } else {
        m_port = m_http->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        std::string error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port);
        m_http.reset();
        m_port = 0;
        return error;
    }
    // The library listens with a backlog of 5: a client fetching ten files at once would see connects
    // dropped and retried a second later. Listening again on the bound socket raises the backlog.
    if (listener != INVALID_SOCKET) ::listen(listener, kListenBacklog);
    m_http->set_socket_options([](socket_t) {});
    m_httpThread = std::thread([this] { m_http->listen_after_bind(); });
    // stop() is ignored until the server runs, so Start returns only once it does.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_http->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
}

void DevServer::Route() {
    auto files = std::make_shared<FileServer>(m_options.root, m_faults, m_stop);
    auto web =
        std::make_shared<WebService>(m_options.webAnswers, m_webFaults, m_stop, [this] { return BaseUrl(); });

    // Ranges are answered here (checked, 416 when unsatisfiable); the library must not cut the body again.
    m_http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        MarkRequestStart();
        const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_http->Get(".*",
                [files](const httplib::Request& req, httplib::Response& res) { files->Handle(req, res); });
    std::string webPath = m_options.webPath;
    m_http->Post(".*", [web, webPath](const httplib::Request& req, httplib::Response& res) {
        if (req.path == webPath) return web->Handle(req, res);
        res.status = 404;
        res.set_content("no web service at " + req.path + "\n", "text/plain");
    });
    if (m_options.log || m_options.accessLog) {
        m_http->set_logger([log = m_options.log, access = m_options.accessLog](const httplib::Request& req,
                                                                               const httplib::Response& res) {
            if (log) log(StatusLine(req, res));
            if (access) access(AccessLogLine(req, res));
        });
    }
}

void DevServer::Stop() {
    if (m_game) {
        m_game->Stop();
        m_game.reset();
    }
    if (!m_http) return;
    m_stop->Raise();
    m_http->stop();
    if (m_httpThread.joinable()) m_httpThread.join();
    m_http.reset();
}

}  // namespace devserver
