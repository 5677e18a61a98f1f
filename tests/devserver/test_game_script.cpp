/*
 * Checks the script that decides what the game server sends, without opening a socket. A test
 * starts from the default script, lets ParseGameScript change it in place, and asks RepliesFor
 * which messages answer an event. MessageBody then turns a scripted message, together with the
 * request it answers, into the text to send. Parsing reports success as an empty string and a
 * failure as a non-empty one.
 */
#include "devserver/game_script.h"

#include <gtest/gtest.h>

#include "devserver/game_session.h"

namespace devserver {
namespace {

using Json = nlohmann::ordered_json;

// A scripted message without its own event id answers under the id of the request, so that id is
// filled in here to make the lists comparable.
std::vector<int> EventIds(const std::vector<ScriptedMessage>& messages, int requestEvent) {
    std::vector<int> ids;
    for (const ScriptedMessage& message : messages) ids.push_back(message.e.value_or(requestEvent));
    return ids;
}

TEST(GameScript, DefaultsAnswerLoginAndSendTheBundleAfterEnteringTheGame) {
    GameScript script = DefaultGameScript();
    EXPECT_EQ(EventIds(RepliesFor(script, 0), 0), std::vector<int>{0});
    // Events 1 and 3 enter the game, so the bundle 9998 follows their reply. Events 0 and 20004
    // get the plain reply alone.
    EXPECT_EQ(EventIds(RepliesFor(script, 1), 1), (std::vector<int>{1, 9998}));
    EXPECT_EQ(EventIds(RepliesFor(script, 3), 3), (std::vector<int>{3, 9998}));
    EXPECT_EQ(EventIds(RepliesFor(script, 20004), 20004), std::vector<int>{20004});
}

TEST(GameScript, ScriptReplacesRepliesAndSettings) {
    GameScript script = DefaultGameScript();
    // A reply may be one object or an array of them, and the script is laid over the defaults:
    // event 1 is not named here and keeps its built-in reply.
    ASSERT_EQ(ParseGameScript(R"({
        "replies": {
            "3": {"r": 0},
            "20004": [{"echo": true, "gzip": true}, {"e": 20003, "p": {"x": 1}, "delay_ms": 5, "split": [2, 3]}]
        },
        "default_reply": null,
        "login_bundle": {"101": {"gold": 5}},
        "on_connect": [{"e": 7, "raw": "hello"}],
        "close_after": 4,
        "split_gap_ms": 10
    })",
                              script),
              "");
    EXPECT_EQ(EventIds(RepliesFor(script, 3), 3), std::vector<int>{3});  // r 0 does not enter the game
    EXPECT_EQ(EventIds(RepliesFor(script, 1), 1), (std::vector<int>{1, 9998}));  // the default stays
    std::vector<ScriptedMessage> replies = RepliesFor(script, 20004);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].echo && replies[0].gzip);
    EXPECT_EQ(replies[1].split, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(replies[1].delayMs, 5);
    EXPECT_TRUE(RepliesFor(script, 20005).empty());  // no default reply
    // Index 1 is the bundle after the login reply, and it now carries the scripted login_bundle as
    // its payload.
    EXPECT_EQ(RepliesFor(script, 1)[1].p, Json::parse(R"({"101": {"gold": 5}})"));
    EXPECT_EQ(script.closeAfter, 4);
    EXPECT_EQ(script.splitGapMs, 10);
    ASSERT_EQ(script.onConnect.size(), 1u);
    EXPECT_EQ(script.onConnect[0].raw, "hello");
}

TEST(GameScript, RejectsBadScriptsAndKeepsTheOldOne) {
    // The list mixes broken JSON, a wrong top-level type, a non-numeric event key, wrong value
    // types, a split piece of length 0, and an on_connect message without an event id, which has
    // no request to borrow one from.
    for (const char* bad : {"{", "[]", R"({"replies": {"x": {}}})", R"({"replies": {"1": 5}})",
                            R"({"replies": {"1": {"r": "one"}}})", R"({"replies": {"1": {"split": [0]}}})",
                            R"({"login_bundle": 3})", R"({"on_connect": [{"r": 1}]})"}) {
        GameScript script = DefaultGameScript();
        EXPECT_NE(ParseGameScript(bad, script), "") << bad;
        // Two replies for event 3 are the default reply and the bundle, so a failed parse left the
        // script as it was.
        EXPECT_EQ(RepliesFor(script, 3).size(), 2u) << bad;
    }
}

TEST(GameScript, MessageBodyOrderAndEcho) {
    ReceivedRequest request;
    request.e = 20007;
    request.p = Json::parse(R"({"name": "abc"})");
    ScriptedMessage echo;
    echo.echo = true;
    // The comparison is on text, so the key order e, r, p matters. The id and payload come from
    // the request, and r falls back to 1.
    EXPECT_EQ(MessageBody(echo, &request), R"({"e":20007,"r":1,"p":{"name":"abc"}})");
    ScriptedMessage bare;
    bare.e = 5;
    bare.r = 0;
    // Without echo the request's payload is not copied, and p is left out entirely rather than
    // sent empty.
    EXPECT_EQ(MessageBody(bare, &request), R"({"e":5,"r":0})");
    ScriptedMessage raw;
    raw.raw = "not json";
    // A raw message is sent as it stands and needs no request, so the pointer may be null here.
    EXPECT_EQ(MessageBody(raw, nullptr), "not json");
}

}  // namespace
}  // namespace devserver
