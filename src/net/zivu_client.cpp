#include "net/zivu_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <deque>
#include <limits>

#include "net/dbg.h"

namespace Zivu {
namespace {
ZivuClient* g_app = nullptr;

bool NeverCached(int32_t requestEvent) {
    return requestEvent == 0 || requestEvent == 1 || requestEvent == 15 || requestEvent == 9999;
}

// Writes a whole frame in one operation instead of asio's default 64 KiB pieces.
size_t WholeFrame(const asio::error_code& ec, size_t) {
    return ec ? 0 : std::numeric_limits<int>::max();
}
}  // namespace

// One connection attempt. Its resolver, timer, socket and read buffer are touched only on the I/O thread;
// the write queue also by the main thread, under writeLock.
struct ZivuClient::Connection {
    explicit Connection(asio::io_context& io, uint64_t id)
        : resolver(io), timer(io), socket(io), id(id), byteBuffer(kReadBufferSize) {}
    asio::ip::tcp::resolver resolver;
    asio::steady_timer timer;  // the connect time-out
    asio::ip::tcp::socket socket;
    uint64_t id;
    bool settled = false;          // the attempt has reported its status (or its host was invalid)
    std::vector<char> byteBuffer;  // the read buffer: each read asks for up to its full size
    // Frames not yet written, oldest first, `queuedBytes` in all; `writing` while the I/O thread writes
    // them. Guarded by writeLock, which the close also takes, so a direct send never meets a closed (or
    // reused) socket.
    std::mutex writeLock;
    std::deque<std::string> writes;
    size_t queuedBytes = 0;
    bool writing = false;
    bool closed = false;
};

ZivuClient* ZivuClient::app() {
    return g_app;
}

std::unique_ptr<ZivuClient> ZivuClient::Create() {
    if (g_app) {
        Dbg::Error("Only one instance of ZivuClient!");
        return nullptr;
    }
    return std::unique_ptr<ZivuClient>(new ZivuClient());
}

ZivuClient::ZivuClient() : m_work(asio::make_work_guard(m_io)) {
    g_app = this;
    netDatas.clear();
    installEvents();
    initZivuClient();
    m_ioThread = std::thread([this] { m_io.run(); });
}

ZivuClient::~ZivuClient() {
    destroy();
}

EventTarget::Method ZivuClient::FindMethod(const std::string& name) {
    static const MethodTable<ZivuClient> table{{"OnDisconnected", &ZivuClient::OnDisconnectedEvent}};
    return table.Bind(this, name);
}

void ZivuClient::OnDisconnectedEvent(const EventArgs& args) {
    OnDisconnected(!args.empty() && args[0].is_string() ? args[0].get<std::string>() : std::string());
}

void ZivuClient::installEvents() {
    Event::registerOut("OnDisconnected", this, "OnDisconnected");
}

void ZivuClient::OnRegister() {
    std::lock_guard lock(m_readLock);
    memStream.Clear();
}

// ---------------------------------------------------------------------------------------------- connect

void ZivuClient::ConnectServer(const std::string& host, int32_t port) {
    Dbg::Warning("===-------ZivuClient: ConnectServer host " + host);
    reset();
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(m_connLock);
        c = std::make_shared<Connection>(m_io, m_currentConnection.fetch_add(1) + 1);
        m_connection = c;
    }
    // Resolving may take long (a name server that never answers): it runs on the I/O thread.
    asio::post(m_io, [this, c, host, port = std::to_string(port), timeout = connectTimeoutSeconds] {
        StartConnect(c, host, port, timeout);
    });
}

// I/O thread: starts the time-out and the name resolution of one attempt.
void ZivuClient::StartConnect(const std::shared_ptr<Connection>& c, const std::string& host,
                              const std::string& port, double timeoutSeconds) {
    if (c->id != m_currentConnection.load()) return;  // closed before it began
    c->timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(timeoutSeconds)));
    c->timer.async_wait([this, c](const asio::error_code& ec) {
        if (ec || c->settled) return;
        c->settled = true;
        asio::error_code ignored;
        c->resolver.cancel();
        c->socket.close(ignored);
        const bool current = c->id == m_currentConnection.load();
        if (current) Close();
        Dbg::Warning("====-----ZivuClient: ConnectServer Exception connect timed out");
        ReportStatus(false);
    });
    c->resolver.async_resolve(
        host, port,
        [this, c, host](const asio::error_code& ec, asio::ip::tcp::resolver::results_type results) {
            if (c->settled || c->id != m_currentConnection.load()) return;
            if (ec || results.empty()) {
                c->settled = true;
                c->timer.cancel();
                Dbg::Error("===------ConnectServer Host invalid " + host);
                return;
            }
            OnResolved(c, host, results);
        });
}

// I/O thread: opens the socket for the first address and starts the connect.
void ZivuClient::OnResolved(const std::shared_ptr<Connection>& c, const std::string& host,
                            const asio::ip::tcp::resolver::results_type& results) {
    const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
    const bool v6 = endpoint.address().is_v6();
    Dbg::Warning(std::string("===-------ZivuClient: ConnectServer ") + (v6 ? "IPV6" : "IPV4") + " host " +
                 host);
    asio::error_code ec;
    c->socket.open(v6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
    if (!ec) {
        const timeval timeout{kSocketTimeoutMs / 1000, (kSocketTimeoutMs % 1000) * 1000};
        ::setsockopt(c->socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ::setsockopt(c->socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        c->socket.set_option(asio::ip::tcp::no_delay(true), ec);
    }
    if (ec) {
        c->settled = true;
        c->timer.cancel();
        Close();
        Dbg::Warning("====-----ZivuClient: ConnectServer Exception" + ec.message());
        ReportStatus(false);
        Dbg::Error(ec.message());
        return;
    }
    Dbg::Warning("===-------ZivuClient: client.BeginConnect host " + host);
    c->socket.async_connect(endpoint, [this, c](const asio::error_code& error) { OnConnected(c, error); });
}

// I/O thread.
void ZivuClient::OnConnected(const std::shared_ptr<Connection>& c, const asio::error_code& error) {
    if (c->settled) return;  // timed out: reported already
    c->settled = true;
    c->timer.cancel();
    Dbg::Warning("====----- ZivuClient: OnConnect  ");
    if (error || c->id != m_currentConnection.load()) {
        ReportStatus(false);
        return;
    }
    Dbg::Warning("====----- ZivuClient: OnConnect client.Connected ");
    m_bConnecting = true;
    StartRead(c);
    ReportStatus(true);
}

void ZivuClient::ReportStatus(bool status) {
    Dbg::Warning(std::string("===------ ZivuClient: OnConnectStatus bStatus ") + (status ? "True" : "False"));
    Event::fireOut("onConnectStatus", {status});
}

// ---------------------------------------------------------------------------------------------- reading

void ZivuClient::StartRead(const std::shared_ptr<Connection>& c) {
    c->socket.async_read_some(asio::buffer(c->byteBuffer),
                              [this, c](const asio::error_code& ec, size_t n) { OnRead(c, ec, n); });
}

void ZivuClient::OnRead(const std::shared_ptr<Connection>& c, const asio::error_code& ec, size_t n) {
    if (!m_bConnecting || c->id != m_currentConnection.load()) return;  // a closed connection's completion
    if (ec == asio::error::eof || (!ec && n < 1)) {
        Dbg::Warning("====----ZivuClient: 包尺寸有问题,断线处理");
        OnDisconnected("bytesRead < 1");
        return;
    }
    std::string error = ec ? ec.message() : std::string();
    if (!ec) {
        std::lock_guard lock(m_readLock);
        memStream.Feed(
            c->byteBuffer.data(), n,
            [&](const FrameParser::Frame& frame) {
                if (!error.empty()) return;  // the rest of a broken read is not delivered
                auto message = DecodeBody(frame, error);
                if (!message) return;
                if ((message->e == ReLogin || message->e == LoginIn_Client_1) && message->r == 1)
                    m_isEnterGame = true;
                EventArgs args{message->e, message->r};
                args.push_back(message->p ? std::move(*message->p) : Json());
                Event::fireOut("onEventBackFromServer", std::move(args));
            },
            error);
    }
    if (!error.empty()) {
        Dbg::Error("=====--------- OnRead 断开连接 Error " + error);
        OnDisconnected(error);
        return;
    }
    StartRead(c);
}

// ---------------------------------------------------------------------------------------------- sending

void ZivuClient::SendClientCall(int32_t requestEvent, const std::vector<ScriptValue>& arguments) {
    if (!m_bConnecting) {
        SaveRequestToCache(requestEvent, arguments);
        return;
    }
    if (arguments.size() % 2 != 0) {
        Dbg::Warning("ZivuClient: 参数个数不正确，应为2的整数倍");
        return;
    }
    // The call id is taken only by a request that is sent: a refused argument list leaves it unused.
    BodyError error;
    const auto body = BuildRequestBody(requestEvent, m_callID + 1, arguments, error);
    if (!body) {
        if (error.warning)
            Dbg::Warning(error.text);
        else
            Dbg::Error(error.text);
        return;
    }
    ++m_callID;
    // Script strings that are not UTF-8 are sent with U+FFFD in place of the bad bytes.
    WriteMessage(EncodeFrame(body->dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void ZivuClient::WriteMessage(std::string frame) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(m_connLock);
        c = m_connection;
    }
    if (!c || !m_bConnecting) {
        Dbg::Warning("===----ZivuClient:  WriteMessage Error ,Client Connected Failed");
        OnDisconnected("WriteMessage Error ,Client Connected Failed ");
        return;
    }
    std::unique_lock lock(c->writeLock);
    if (c->closed) return;
    if (!c->writing) {
        // Nothing queued: try the socket at once from this thread; what it does not take goes to the I/O
        // thread. Frames stay in call order either way.
        const ssize_t sent =
            ::send(c->socket.native_handle(), frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == static_cast<ssize_t>(frame.size())) return;
        if (sent > 0) frame.erase(0, static_cast<size_t>(sent));
    }
    if (c->queuedBytes + frame.size() > maxQueuedBytes) {
        const std::string waiting = std::to_string(c->queuedBytes);
        lock.unlock();
        Dbg::Error("====------ZivuClient  WriteMessage: " + waiting + " bytes wait to be sent, more than " +
                   std::to_string(maxQueuedBytes));
        OnDisconnected("the server does not read what is sent");
        return;
    }
    c->queuedBytes += frame.size();
    c->writes.push_back(std::move(frame));
    if (!c->writing) {
        c->writing = true;
        asio::post(m_io, [this, c] { StartWrite(c); });
    }
}

// I/O thread: writes the oldest queued frame; its completion writes the next one.
void ZivuClient::StartWrite(const std::shared_ptr<Connection>& c) {
    std::string* frame;
    {
        std::lock_guard lock(c->writeLock);
        if (c->writes.empty() || c->closed) {
            c->writing = false;
            return;
        }
        frame = &c->writes.front();  // stays put: only this thread pops, after the write
    }
    asio::async_write(c->socket, asio::buffer(*frame), WholeFrame,
                      [this, c](const asio::error_code& ec, size_t) {
                          std::lock_guard lock(c->writeLock);
                          if (ec) {
                              Dbg::Error("====------ZivuClient  OnWrite Exception >>>" + ec.message());
                              c->writes.clear();
                              c->queuedBytes = 0;
                              c->writing = false;
                              return;
                          }
                          c->queuedBytes -= c->writes.front().size();
                          c->writes.pop_front();
                          if (c->writes.empty()) {
                              c->writing = false;
                              return;
                          }
                          asio::post(m_io, [this, c] { StartWrite(c); });
                      });
}

// ---------------------------------------------------------------------------------------------- closing

void ZivuClient::OnDisconnected(const std::string& msg) {
    if (!m_bConnecting.exchange(false)) return;  // a lost connection is reported once
    Close();
    Dbg::Warning("===------ZivuClient: Connection was closed by the server:> " + msg);
    Event::fireOut("onEventBackFromServer", {-1, 1, Json::object()});
}

void ZivuClient::Close() {
    Dbg::Warning("===------ Zivu app Close ");
    m_bConnecting = false;
    m_isEnterGame = false;
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(m_connLock);
        c = std::move(m_connection);
        m_currentConnection.fetch_add(1);  // completions of the old connection are ignored from now on
    }
    if (c)
        asio::post(m_io, [c] {
            c->timer.cancel();
            c->resolver.cancel();
            std::lock_guard lock(c->writeLock);
            c->closed = true;
            asio::error_code ignored;
            c->socket.close(ignored);
        });
    std::lock_guard lock(m_readLock);
    memStream.Clear();
}

void ZivuClient::reset() {
    Event::clearFiredEvents();
    Dbg::Warning("===------ZivuClient: reset Close");
    Close();
}

void ZivuClient::OnRemove() {
    Close();
    Dbg::Warning("===---ZivuClient: OnRemove Close");
}

void ZivuClient::destroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    Dbg::Warning("=====---ZivuClient::destroy()");
    OnRemove();
    Event::deregisterIn(this);
    Event::deregisterOut(this);  // the "OnDisconnected" handler must not outlive the client
    m_work.reset();
    m_io.stop();
    if (m_ioThread.joinable()) m_ioThread.join();
    if (g_app == this) g_app = nullptr;
}

// ---------------------------------------------------------------------------------------- request cache

void ZivuClient::SaveRequestToCache(int32_t requestEvent, const std::vector<ScriptValue>& arguments) {
    Dbg::Warning("====----ZivuClient: SaveRequestToCache ");
    m_hasCache = true;
    if (NeverCached(requestEvent)) return;
    for (auto& [id, args] : m_requestCacheDic)
        if (id == requestEvent) {
            args = arguments;
            return;
        }
    Dbg::Warning("===---- ZivuClient: SaveRequestToCache key=" + std::to_string(requestEvent));
    m_requestCacheDic.emplace_back(requestEvent, arguments);
}

bool ZivuClient::SendRequestToCache() {
    Dbg::Warning("===---- ZivuClient: SendRequestToCache ");
    if (!m_hasCache) return true;
    if (!m_bConnecting) {
        Dbg::Error("===---- ZivuClient: SendRequestToCache while not connected");
        return false;
    }
    auto cached = std::move(m_requestCacheDic);
    m_requestCacheDic.clear();
    m_hasCache = false;
    for (const auto& [id, args] : cached) {
        Dbg::Warning("===---- ZivuClient: SendRequestToCache SendClientCall key=" + std::to_string(id));
        SendClientCall(id, args);
    }
    return true;
}

void ZivuClient::ClearRequestCache() {
    Dbg::Warning("=====----ZivuClient: ClearRequestCache ");
    m_requestCacheDic.clear();
    m_hasCache = false;
}

}  // namespace Zivu
