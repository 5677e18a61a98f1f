#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace devserver {

// Event ids of the game-server protocol that the server itself knows about.
inline constexpr int kEventLoginClient0 = 0;
inline constexpr int kEventReLogin = 1;
inline constexpr int kEventLoginClient1 = 3;
inline constexpr int kEventLoginBundle = 9998;

// One message the game server sends, with how it goes on the wire.
struct ScriptedMessage {
    std::optional<int> e;                     // event id; none = the id of the request being answered
    int r = 1;                                // return code
    std::optional<nlohmann::ordered_json> p;  // payload; none = no "p" member
    bool echo = false;                        // payload = the request's "p"
    std::optional<std::string> raw;           // sent as the body instead of the JSON object
    bool gzip = false;                        // gzip-compressed body, flagged in the header
    std::vector<size_t> split;                // write the frame in pieces of these sizes, the rest last
    bool mergeNext = false;                   // write this frame and the next message's in one write
    int delayMs = 0;                          // wait before sending
    bool close = false;                       // close the connection once this message is written
};

struct GameScript {
    std::map<int, std::vector<ScriptedMessage>> replies;  // by request event id
    std::optional<ScriptedMessage> defaultReply;          // for requests without an entry
    std::optional<nlohmann::ordered_json> loginBundle;    // members of the 9998 bundle after login
    std::vector<ScriptedMessage> onConnect;               // pushed when a client connects
    int closeAfter = 0;                                   // close after this many messages sent; 0 = never
    int splitGapMs = 20;                                  // pause between the pieces of a split frame
};

// Login replies for events 0, 1 and 3 with return code 1, an empty 9998 bundle after login, and a plain
// reply (same event id, code 1) to every other request.
GameScript DefaultGameScript();
// Reads the script format of the README on top of `out` (normally the defaults). Both return an error
// text, empty on success.
std::string ParseGameScript(std::string_view json, GameScript& out);
std::string LoadGameScript(const std::filesystem::path& file, GameScript& out);
std::string ParseScriptedMessage(const nlohmann::ordered_json& item, ScriptedMessage& out);

}  // namespace devserver
