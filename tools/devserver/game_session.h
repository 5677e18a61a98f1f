#pragma once

#include <asio.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/game_script.h"
#include "devserver/wire_format.h"

namespace devserver {

// One request frame as the game server received it.
struct ReceivedRequest {
    int e = 0;
    std::optional<int> c;
    std::optional<nlohmann::ordered_json> p;
    std::string text;  // the body text, inflated when it was flagged
};

// What a session shares with its server.
struct SessionContext {
    const GameScript* script = nullptr;
    std::function<void(const ReceivedRequest&)> onRequest;
    std::function<void(const std::string&)> log;
};

// The scripted replies to one request, in sending order: the script's entry for its event id (or the
// default reply), each login reply that enters the game followed by the 9998 bundle.
std::vector<ScriptedMessage> RepliesFor(const GameScript& script, int event);
// The body text of `message`; `request` is the request being answered, none for a push.
std::string MessageBody(const ScriptedMessage& message, const ReceivedRequest* request);

// One client connection of the game server. Everything runs on the server's I/O thread: the session
// reads request frames, answers them from the script and writes its frames one write at a time.
class GameSession : public std::enable_shared_from_this<GameSession> {
  public:
    GameSession(asio::ip::tcp::socket socket, SessionContext context);

    // Sends the script's connect messages and starts reading.
    void Start();
    // Queues messages; `request` is the request they answer, none for a push.
    void Send(const std::vector<ScriptedMessage>& messages, const ReceivedRequest* request);
    // Ends the connection the friendly way: sends FIN, drops what the client still sends, and closes the
    // socket once the client closes too (or after a second), so the last frames are never lost to a reset.
    void Finish();
    // Closes the socket at once.
    void Close();
    bool IsOpen() const { return m_state == State::Open; }

  private:
    enum class State { Open, Finishing, Closed };

    // One socket write: one frame, a frame in pieces, or merged frames.
    struct Write {
        std::vector<std::string> pieces;
        int frames = 1;
        int delayMs = 0;
        bool close = false;
    };

    void Read();
    void OnBytes(size_t count);
    bool OnFrame(const std::string& text);
    void WriteNext();
    void WritePiece(size_t index);
    void OnWritten();
    void Log(const std::string& line) const;

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    SessionContext m_context;
    FrameReader m_reader;
    std::vector<char> m_readBuffer;
    std::deque<Write> m_queue;
    bool m_writing = false;
    State m_state = State::Open;
    int m_sent = 0;
};

}  // namespace devserver
