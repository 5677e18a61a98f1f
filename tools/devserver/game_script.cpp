/*
 * Reads a game script from JSON and lays it over the GameScript the caller passes in.
 * LoadGameScript reads the file, ParseGameScript checks the syntax and works on a copy, and
 * ParseDocument goes through the top-level keys, with ParseScriptedMessage reading each single
 * message. Errors come back as text and gain context on the way up, such as the reply key and the
 * file name; an empty text means success. The caller's script changes only when the whole document
 * was accepted.
 */
#include "devserver/game_script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

using Json = nlohmann::ordered_json;

// A missing key leaves out as it was, which is how defaults survive. The contains test must come
// first, because operator[] on a const Json requires the key to exist. A key set to null is an
// error, not a missing key.
std::string ReadInt(const Json& item, const char* key, int& out) {
    if (!item.contains(key)) return "";
    if (!item[key].is_number_integer()) return std::string("\"") + key + "\" must be an integer";
    out = item[key].get<int>();
    return "";
}

std::string ReadBool(const Json& item, const char* key, bool& out) {
    if (!item.contains(key)) return "";
    if (!item[key].is_boolean()) return std::string("\"") + key + "\" must be true or false";
    out = item[key].get<bool>();
    return "";
}

std::string ReadSplit(const Json& item, std::vector<size_t>& out) {
    if (!item.contains("split")) return "";
    if (!item["split"].is_array()) return "\"split\" must be an array of piece sizes";
    for (const Json& size : item["split"]) {
        // The parser stores non-negative integers as unsigned, so -1 and 1.5 fail the type test,
        // while 0 passes it and is caught by the second test.
        if (!size.is_number_unsigned() || size.get<size_t>() == 0) return "\"split\" sizes must be above 0";
        out.push_back(size.get<size_t>());
    }
    return "";
}

// A message or an array of messages.
std::string ParseMessages(const Json& value, std::vector<ScriptedMessage>& out) {
    std::vector<ScriptedMessage> messages;
    // A lone message is wrapped into an array of one so that both forms share the loop. An empty
    // array is accepted and gives an empty list.
    for (const Json& item : value.is_array() ? value : Json::array({value})) {
        ScriptedMessage message;
        if (std::string error = ParseScriptedMessage(item, message); !error.empty()) return error;
        messages.push_back(std::move(message));
    }
    // The new list replaces the old one, so a scripted reply to a login event displaces the
    // default reply and is not added to it.
    out = std::move(messages);
    return "";
}

// JSON keys are strings, so each is converted and must be a number to its last character: "12" is
// accepted, "12a" and "+12" are not. Events the document does not name keep the replies they had.
std::string ParseReplies(const Json& replies, GameScript& script) {
    if (!replies.is_object()) return "\"replies\" must be an object keyed by event id";
    for (const auto& [key, value] : replies.items()) {
        int event = 0;
        auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), event);
        if (key.empty() || ec != std::errc() || ptr != key.data() + key.size()) {
            return "reply key \"" + key + "\" is not an event id";
        }
        if (std::string error = ParseMessages(value, script.replies[event]); !error.empty()) {
            return "reply " + key + ": " + error;
        }
    }
    return "";
}

std::string ParseDocument(const Json& document, GameScript& script) {
    if (document.contains("replies")) {
        if (std::string error = ParseReplies(document["replies"], script); !error.empty()) return error;
    }
    if (document.contains("default_reply")) {
        // There are three cases: a missing key keeps the current default reply, null removes it,
        // and an object replaces it. "login_bundle" below follows the same pattern.
        script.defaultReply.reset();
        if (!document["default_reply"].is_null()) {
            ScriptedMessage reply;
            std::string error = ParseScriptedMessage(document["default_reply"], reply);
            if (!error.empty()) return "default_reply: " + error;
            script.defaultReply = std::move(reply);
        }
    }
    if (document.contains("login_bundle")) {
        const Json& bundle = document["login_bundle"];
        if (!bundle.is_null() && !bundle.is_object()) return "\"login_bundle\" must be an object or null";
        script.loginBundle = bundle.is_null() ? std::nullopt : std::optional<Json>(bundle);
    }
    if (document.contains("on_connect")) {
        if (std::string error = ParseMessages(document["on_connect"], script.onConnect); !error.empty()) {
            return "on_connect: " + error;
        }
        for (const ScriptedMessage& message : script.onConnect) {
            // ParseScriptedMessage requires neither key, so the rule is enforced here: {"p": {}}
            // is accepted as a reply but refused under "on_connect".
            if (!message.e && !message.raw) return "on_connect: a pushed message needs \"e\"";
        }
    }
    if (std::string error = ReadInt(document, "close_after", script.closeAfter); !error.empty()) return error;
    return ReadInt(document, "split_gap_ms", script.splitGapMs);
}

}  // namespace

// The baseline that a script is laid over: the three login events each get one reply with an empty
// object as "p", and a default reply is present until a script sets it to null.
GameScript DefaultGameScript() {
    GameScript script;
    for (int event : {kEventLoginClient0, kEventReLogin, kEventLoginClient1}) {
        ScriptedMessage reply;
        reply.p = Json::object();
        script.replies[event] = {reply};
    }
    script.defaultReply = ScriptedMessage{};
    script.loginBundle = Json::object();
    return script;
}

// Every key is optional, so {} is a valid message with default fields. The result is built in a
// local and moved to out only at the end.
std::string ParseScriptedMessage(const Json& item, ScriptedMessage& out) {
    if (!item.is_object()) return "a message must be an object";
    ScriptedMessage message;
    if (item.contains("e")) {
        int event = 0;
        if (std::string error = ReadInt(item, "e", event); !error.empty()) return error;
        message.e = event;
    }
    if (item.contains("p")) message.p = item["p"];
    if (item.contains("raw")) {
        if (!item["raw"].is_string()) return "\"raw\" must be a string";
        message.raw = item["raw"].get<std::string>();
    }
    // All the readers run, left to right, before the loop looks at the first result. If both "r"
    // and "echo" are wrong, the error for "r" is returned.
    for (std::string error :
         {ReadInt(item, "r", message.r), ReadBool(item, "echo", message.echo),
          ReadBool(item, "gzip", message.gzip), ReadSplit(item, message.split),
          ReadBool(item, "merge_next", message.mergeNext), ReadInt(item, "delay_ms", message.delayMs),
          ReadBool(item, "close", message.close)}) {
        if (!error.empty()) return error;
    }
    out = std::move(message);
    return "";
}

std::string ParseGameScript(std::string_view json, GameScript& out) {
    // The last argument turns exceptions off; a syntax error yields a discarded value instead,
    // tested next.
    Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded()) return "the game script is not valid JSON";
    if (!document.is_object()) return "the game script must be a JSON object";
    // Starting from a copy of out makes the script an overlay: {"close_after": 3} changes that one
    // setting and keeps the rest.
    GameScript script = out;
    if (std::string error = ParseDocument(document, script); !error.empty()) return error;
    out = std::move(script);
    return "";
}

std::string LoadGameScript(const std::filesystem::path& file, GameScript& out) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return "cannot read " + file.string();
    std::ostringstream text;
    text << stream.rdbuf();
    // An empty file gives an empty text, which is reported as invalid JSON.
    std::string error = ParseGameScript(text.str(), out);
    return error.empty() ? "" : file.string() + ": " + error;
}

}  // namespace devserver
