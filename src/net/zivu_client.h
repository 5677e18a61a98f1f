#pragma once
// The one persistent TCP connection to the game server.
//
// Scripts connect it, send requests as an event id plus key/value pairs and receive every reply or push
// as the out-event "onEventBackFromServer" (event id, return code, payload) on the network event queue;
// connection outcomes arrive as "onConnectStatus". The client never calls Lua. Requests made while
// disconnected go to a small cache the scripts may send again after reconnecting.
//
// Threads: script calls run on the main thread and never wait on the network: the host name is resolved
// (asio's resolver), connected, read and written on the client's I/O thread, which touches only the
// connection, the receive buffer (under m_readLock) and the event queue.
//
// Settings (main thread, read when used): `connectTimeoutSeconds` bounds resolving plus connecting (the
// attempt then reports false); `maxQueuedBytes` bounds the frames waiting to be written: a send that
// would pass it closes the connection with one disconnection notice, so a server that stops reading
// cannot grow the queue without end.
#include <asio.hpp>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/event.h"
#include "net/script_value.h"
#include "net/wire_format.h"

namespace Zivu {

enum NetEventID : int32_t {
    LoginIn_Client_0 = 0,
    ReLogin = 1,
    CreateRole = 2,
    LoginIn_Client_1 = 3,
    ProtoID_Login = 9998,
    ProtoID_MatchingFight = 20000,
    ProtoID_QelFight = 20001,
    ProtoID_RefreshPos = 20003,
    ProtoID_EnterRoom = 20004,
    ProtoID_StartFight = 20005,
    ProtoID_HeroMoveTo = 20006,
    ProtoID_SetReadyState = 20007,
    ProtoID_StartNewTurn = 20008,
    ProtoID_FightEnd = 20009,
    ProtoID_GetCurrentRoom = 20010,
    ProtoID_GetRoomInfo = 20011,
    ProtoID_CancleReady = 20012,
    ProtoID_HeroActionEnd = 20013,
    ProtoID_RefreshModelInfo = 20015,
    ProtoID_SetAutoFight = 20016,
};

class ZivuClient : public EventTarget {
  public:
    static constexpr size_t kReadBufferSize = 1024 * 1024;
    static constexpr int kSocketTimeoutMs = 1000;
    static inline double connectTimeoutSeconds = 10;
    static inline size_t maxQueuedBytes = 16 * 1024 * 1024;

    // The one instance, or null.
    static ZivuClient* app();
    // Makes the instance; null (and the error "Only one instance of ZivuClient!") when one exists.
    static std::unique_ptr<ZivuClient> Create();
    ~ZivuClient() override;

    void ConnectServer(const std::string& host, int32_t port);
    bool IsConnecting() const { return m_bConnecting.load(); }
    void SendClientCall(int32_t requestEvent, const std::vector<ScriptValue>& arguments);
    static Json AnalyzeTableToJson(const ScriptTable& table) { return Zivu::AnalyzeTableToJson(table); }

    void SaveRequestToCache(int32_t requestEvent, const std::vector<ScriptValue>& arguments);
    // Sends every cached request and drops the cache; false (nothing sent, cache kept) when not connected.
    bool SendRequestToCache();
    void ClearRequestCache();
    bool hasRequestCache() const { return m_hasCache; }
    size_t requestCacheSize() const { return m_requestCacheDic.size(); }

    void Close();
    void reset();
    void OnDisconnected(const std::string& msg);
    void OnEnterGameStatus(bool isEnter) { m_isEnterGame = isEnter; }
    bool isEnterGame() const { return m_isEnterGame.load(); }
    int32_t callID() const { return m_callID; }

    void destroy();
    // Set-up steps of the constructor and the tear-down step of destroy; the scripts may call them too.
    void installEvents();
    void initZivuClient() { OnRegister(); }
    void OnRegister();
    void OnRemove();

    Method FindMethod(const std::string& name) override;
    std::string TargetName() const override { return "ZivuClient"; }

    // Class-wide list of JSON values for the scripts (Zivu.ZivuClient.netDatas); made empty by each new
    // client. The host itself does not use it. Main thread only.
    static inline std::vector<Json> netDatas;

  private:
    struct Connection;
    ZivuClient();
    void StartConnect(const std::shared_ptr<Connection>& c, const std::string& host, const std::string& port,
                      double timeoutSeconds);
    void OnResolved(const std::shared_ptr<Connection>& c, const std::string& host,
                    const asio::ip::tcp::resolver::results_type& results);
    void OnConnected(const std::shared_ptr<Connection>& c, const asio::error_code& error);
    void ReportStatus(bool status);
    void StartRead(const std::shared_ptr<Connection>& c);
    void OnRead(const std::shared_ptr<Connection>& c, const asio::error_code& ec, size_t n);
    void WriteMessage(std::string frame);
    void StartWrite(const std::shared_ptr<Connection>& c);
    void OnDisconnectedEvent(const EventArgs& args);

    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_ioThread;
    std::mutex m_connLock;                     // guards m_connection (Close may run on the I/O thread)
    std::shared_ptr<Connection> m_connection;  // completions hold their own reference
    std::atomic<uint64_t> m_currentConnection{0};
    std::mutex m_readLock;  // guards the receive buffer
    FrameParser memStream;  // the receive buffer
    std::atomic<bool> m_bConnecting{false};
    std::atomic<bool> m_isEnterGame{false};
    int32_t m_callID = 0;
    bool m_hasCache = false;
    std::vector<std::pair<int32_t, std::vector<ScriptValue>>> m_requestCacheDic;
    bool m_destroyed = false;
};

}  // namespace Zivu
