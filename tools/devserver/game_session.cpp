/*
 * Turns received bytes into request frames, looks up the scripted replies and writes them back in
 * order. Data runs from Read through OnBytes and OnFrame to RepliesFor and Send, which queues
 * writes; WriteNext, WritePiece and OnWritten then empty the queue one write at a time. m_writing
 * guards that chain, and m_timer serves message delays, gaps between pieces and the wait in
 * Finish, one at a time. Asynchronous handlers hold a shared pointer to the session, so it lives
 * as long as an operation is pending.
 */
#include "devserver/game_session.h"

#include <utility>

namespace devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kReadBufferSize = 65536;

bool EntersGame(int event, int code) {
    return (event == kEventReLogin || event == kEventLoginClient1) && code == 1;
}

// Sizes beyond the end of the frame are cut or skipped: 10 bytes with sizes {3, 4} give pieces of
// 3, 4 and 3, while sizes {4, 20} give 4 and 6.
std::vector<std::string> SplitFrame(const std::string& frame, const std::vector<size_t>& sizes) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (size_t size : sizes) {
        if (at >= frame.size()) break;
        pieces.push_back(frame.substr(at, size));
        at += size;
    }
    if (at < frame.size()) pieces.push_back(frame.substr(at));
    return pieces;
}

// Parses a request body; false when it is not a JSON object with an integer "e".
bool ParseRequest(const std::string& text, ReceivedRequest& out) {
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("e") || !body["e"].is_number_integer()) {
        return false;
    }
    out.e = body["e"].get<int>();
    if (body.contains("c") && body["c"].is_number_integer()) out.c = body["c"].get<int>();
    if (body.contains("p")) out.p = body["p"];
    out.text = text;
    return true;
}

}  // namespace

std::vector<ScriptedMessage> RepliesFor(const GameScript& script, int event) {
    std::vector<ScriptedMessage> scripted;
    if (auto entry = script.replies.find(event); entry != script.replies.end()) {
        // An entry with an empty list means no reply at all; the default steps in only when the
        // event has no entry.
        scripted = entry->second;
    } else if (script.defaultReply) {
        scripted = {*script.defaultReply};
    }
    std::vector<ScriptedMessage> replies;
    for (const ScriptedMessage& reply : scripted) {
        replies.push_back(reply);
        // A raw reply gets no bundle, as its body ignores r. For event 3 a reply with r = 1 yields
        // two messages, 3 and 9998; with r = 0 just the first.
        if (!script.loginBundle || !EntersGame(reply.e.value_or(event), reply.r) || reply.raw) continue;
        ScriptedMessage bundle;
        bundle.e = kEventLoginBundle;
        bundle.p = *script.loginBundle;
        replies.push_back(std::move(bundle));
    }
    return replies;
}

std::string MessageBody(const ScriptedMessage& message, const ReceivedRequest* request) {
    if (message.raw) return *message.raw;
    Json body;
    body["e"] = message.e.value_or(request ? request->e : 0);
    body["r"] = message.r;
    // An echo of a request without "p" falls back to the scripted payload, if there is one.
    if (message.echo && request && request->p) {
        body["p"] = *request->p;
    } else if (message.p) {
        body["p"] = *message.p;
    }
    return body.dump();
}

GameSession::GameSession(asio::ip::tcp::socket socket, SessionContext context)
    : m_socket(std::move(socket)),
      m_timer(m_socket.get_executor()),
      m_context(std::move(context)),
      m_readBuffer(kReadBufferSize) {}

void GameSession::Start() {
    Log("game: client connected");
    Send(m_context.script->onConnect, nullptr);
    Read();
}

// Groups the messages into queued writes: with mergeNext on A and B, the list A, B, C becomes one
// write of 3 frames. The group waits for the delay of its first message and closes if one of its
// messages asks for it.
void GameSession::Send(const std::vector<ScriptedMessage>& messages, const ReceivedRequest* request) {
    if (!IsOpen()) return;
    for (size_t i = 0; i < messages.size(); ++i) {
        Write write;
        write.delayMs = messages[i].delayMs;
        std::string frame = EncodeFrame(MessageBody(messages[i], request), messages[i].gzip);
        write.close = messages[i].close;
        // A merged run goes out as one write; a split applies to a frame written on its own.
        while (messages[i].mergeNext && i + 1 < messages.size()) {
            ++i;
            frame += EncodeFrame(MessageBody(messages[i], request), messages[i].gzip);
            write.close = write.close || messages[i].close;
            ++write.frames;
        }
        write.pieces =
            write.frames == 1 ? SplitFrame(frame, messages[i].split) : std::vector<std::string>{frame};
        m_queue.push_back(std::move(write));
    }
    WriteNext();
}

void GameSession::Finish() {
    if (!IsOpen()) return;
    m_state = State::Finishing;
    asio::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    // Re-arming the timer cancels a message delay or piece gap still pending, whose handler then
    // gets an error and writes nothing more.
    m_timer.expires_after(std::chrono::seconds(1));
    m_timer.async_wait([self = shared_from_this()](asio::error_code ec) {
        if (!ec) self->Close();
    });
    Log("game: closing the connection");
}

// Reached from a failed read or write, the Finish timer or the server's Stop, so a second call
// does nothing. Closing the socket cancels pending operations, and their handlers then release the
// session.
void GameSession::Close() {
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    asio::error_code ignored;
    m_timer.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    Log("game: connection closed");
}

void GameSession::Read() {
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](asio::error_code ec, size_t n) {
                                 if (self->m_state == State::Closed) return;
                                 if (ec) return self->Close();
                                 if (self->m_state == State::Finishing) return self->Read();  // dropped
                                 self->OnBytes(n);
                             });
}

void GameSession::OnBytes(size_t count) {
    m_reader.Append(m_readBuffer.data(), count);
    std::string text;
    std::string error;
    for (;;) {
        FrameReader::Result result = m_reader.Next(text, error);
        if (result == FrameReader::Result::NeedMore) break;
        if (result == FrameReader::Result::Error) {
            Log("game: " + error + "; closing");
            return Finish();
        }
        if (!OnFrame(text)) return Finish();
        if (!IsOpen()) break;
    }
    Read();
}

bool GameSession::OnFrame(const std::string& text) {
    ReceivedRequest request;
    if (!ParseRequest(text, request)) {
        Log("game: request is not a JSON object with \"e\": " + text + "; closing");
        return false;
    }
    Log("game: request " + text);
    // Reported before the replies are queued, so a client that has its answer can count on the
    // request being recorded.
    if (m_context.onRequest) m_context.onRequest(request);
    Send(RepliesFor(*m_context.script, request.e), &request);
    return true;
}

void GameSession::WriteNext() {
    if (m_writing || !IsOpen() || m_queue.empty()) return;
    m_writing = true;
    Write& write = m_queue.front();
    if (write.delayMs > 0) {
        // Zeroing the delay makes the second pass write: a delay of 50 arms the timer now, and the
        // WriteNext in the handler finds 0 and goes on to WritePiece.
        m_timer.expires_after(std::chrono::milliseconds(std::exchange(write.delayMs, 0)));
        m_timer.async_wait([self = shared_from_this()](asio::error_code ec) {
            self->m_writing = false;
            if (!ec) self->WriteNext();
        });
        return;
    }
    WritePiece(0);
}

void GameSession::WritePiece(size_t index) {
    // The buffer refers to this string without copying it. It stays valid because the write
    // remains at the front of the queue until OnWritten, and push_back on a deque leaves
    // references intact.
    const std::string& piece = m_queue.front().pieces[index];
    asio::async_write(
        m_socket, asio::buffer(piece), [self = shared_from_this(), index](asio::error_code ec, size_t) {
            if (!self->IsOpen()) return;
            if (ec) return self->Close();
            if (index + 1 >= self->m_queue.front().pieces.size()) return self->OnWritten();
            // A pause between pieces so that they reach the client in separate reads.
            self->m_timer.expires_after(std::chrono::milliseconds(self->m_context.script->splitGapMs));
            self->m_timer.async_wait([self, index](asio::error_code waitError) {
                if (!waitError && self->IsOpen()) self->WritePiece(index + 1);
            });
        });
}

void GameSession::OnWritten() {
    Write write = std::move(m_queue.front());
    m_queue.pop_front();
    m_writing = false;
    // Merged frames count singly: with closeAfter 2, a merged write of 3 frames raises m_sent to 3
    // and ends the connection.
    m_sent += write.frames;
    int closeAfter = m_context.script->closeAfter;
    if (write.close || (closeAfter > 0 && m_sent >= closeAfter)) return Finish();
    WriteNext();
}

void GameSession::Log(const std::string& line) const {
    if (m_context.log) m_context.log(line);
}

}  // namespace devserver
