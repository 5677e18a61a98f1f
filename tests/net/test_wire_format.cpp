/*
 * Exercises the wire code in memory, with no socket. The request tests turn a flat list of
 * alternating names and values into a JSON body and compare its text. The frame tests pass
 * EncodeFrame output through a FrameParser, which keeps incomplete input between Feed calls and
 * hands complete bodies to a callback, from where they can go on to DecodeBody. Failures show as
 * an empty or false result, with the reason in an error argument.
 */
#include "net/wire_format.h"

#include <gtest/gtest.h>

#include "net/request_body.h"
#include "net/utf8.h"

namespace {
using namespace Zivu;

std::shared_ptr<ScriptTable> Table(std::vector<ScriptValue> array,
                                   std::vector<std::pair<ScriptValue, ScriptValue>> hash = {}) {
    auto t = std::make_shared<ScriptTable>();
    t->array = std::move(array);
    t->hash = std::move(hash);
    return t;
}

// Numbers become integers, with halves going to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. The table passed as an argument becomes a JSON list, while the list inside a
// keyed table becomes an object counted from "1". The boolean and the empty value in the list are
// left out.
TEST(RequestBody, MembersInOrderWithTheirConversions) {
    auto nested = Table({}, {{"a", 1.0}, {"deep", Table({5.0})}});
    struct Case {
        std::vector<ScriptValue> args;
        std::string body;
    } cases[] = {
        {{"name", "abc", "count", 3.0}, R"({"e":20007,"c":7,"p":{"name":"abc","count":3}})"},
        {{}, R"({"e":20007,"c":7})"},
        {{"a", 2.5, "b", 3.5, "c", -2.5, "i", int32_t{9}},
         R"({"e":20007,"c":7,"p":{"a":2,"b":4,"c":-2,"i":9}})"},
        {{"t", Table({1.0, "x", nested, true, ScriptValue()})},
         R"({"e":20007,"c":7,"p":{"t":[1,"x",{"a":1,"deep":{"1":5}}]}})"},
    };
    for (const auto& c : cases) {
        BodyError error;
        auto body = BuildRequestBody(20007, 7, c.args, error);
        // Stops here on failure, since the next line dereferences the body.
        ASSERT_TRUE(body) << error.text;
        EXPECT_EQ(body->dump(), c.body);
    }
}

// An odd count is the one case flagged as a warning. 3e9 is refused because it lies above
// 2147483647. A boolean is an error as a direct argument, though inside a table it is merely left
// out.
TEST(RequestBody, BadArgumentListsSendNothing) {
    struct Case {
        std::vector<ScriptValue> args;
        bool warning;
        std::string text;
    } cases[] = {
        {{"a", 1.0, "b"}, true, "ZivuClient: 参数个数不正确，应为2的整数倍"},
        {{"flag", true}, false, "=====----不支持的数据对象类型 boolean"},
        {{"a", 1.0, "b", ScriptValue()}, false, "20007 param is null : 2"},
        {{"big", 3e9}, false, "outside the int32 range"},
    };
    for (const auto& c : cases) {
        BodyError error;
        EXPECT_FALSE(BuildRequestBody(20007, 1, c.args, error));
        EXPECT_EQ(error.warning, c.warning);
        EXPECT_NE(error.text.find(c.text), std::string::npos) << error.text;
    }
}

// The zero fraction is accepted for e and r only as a way of writing an integer; p is kept as
// sent, so 1.5 stays 1.5.
TEST(RequestBody, EventIdsWrittenWithAZeroFractionAreIntegers) {
    std::string error;
    const auto m = DecodeBody({R"({"e":20005.0,"r":-1.0,"p":1.5})", 0}, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->e, 20005);
    EXPECT_EQ(m->r, -1);
    EXPECT_EQ(m->p->dump(), "1.5");
}

// The literal with \xFF is split before "b" because b is a hex digit and would become part of the
// escape.
TEST(Utf8, IllFormedSubpartsBecomeOneReplacementEach) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC0\xAF", r + r},                  // overlong form of "/"
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE4\xB8", r},                      // truncated at the end: one subpart
        {"\xE4\xB8x", r + "x"},
        {"\x80\x80", r + r},  // lone continuation bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceInvalidUtf8(c.in), c.out) << c.in;
        // A string counts as valid exactly when the repair leaves it unchanged, so one table
        // checks both functions.
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out) << c.in;
    }
}

TEST(WireFormat, FrameHeaderIsLittleEndianLengthThenTwoZeros) {
    // 258 is 0x0102, so the low byte 2 comes first and then 1. The total of 264 is the 6 header
    // bytes plus the body.
    const std::string frame = EncodeFrame(std::string(258, 'x'));
    ASSERT_EQ(frame.size(), 264u);
    // The explicit length 6 is needed because a plain literal would end at its first zero byte.
    EXPECT_EQ(frame.substr(0, 6), std::string("\x02\x01\x00\x00\x00\x00", 6));
}

TEST(WireFormat, ParserCutsMessagesAcrossAndWithinReads) {
    FrameParser parser;
    std::vector<std::string> bodies;
    auto collect = [&](const FrameParser::Frame& f) { bodies.emplace_back(f.body); };
    std::string error;
    const std::string two = EncodeFrame(R"({"e":1,"r":1})") + EncodeFrame(R"({"e":2,"r":0})");
    ASSERT_TRUE(parser.Feed(two.data(), two.size(), collect, error));
    EXPECT_EQ(bodies.size(), 2u);
    const std::string one = EncodeFrame(R"({"e":3,"r":1,"p":{"k":"v"}})");
    // The first piece ends inside the header and the second four bytes into the body, so the count
    // must stay at 2 until the last piece completes the message.
    for (auto [from, to] : {std::pair<size_t, size_t>{0, 3}, {3, 10}, {10, one.size()}}) {
        ASSERT_TRUE(parser.Feed(one.data() + from, to - from, collect, error));
        EXPECT_EQ(bodies.size(), to == one.size() ? 3u : 2u);
    }
    EXPECT_EQ(parser.pending(), 0u);
    const std::string empty = EncodeFrame("");
    ASSERT_TRUE(parser.Feed(empty.data(), empty.size(), collect, error));
    EXPECT_EQ(bodies.size(), 3u);  // a header waits for at least one byte after it
}

TEST(WireFormat, GzipBodiesWithTrailingZerosAndOversizedLengths) {
    std::string frame =
        EncodeFrame(GzipBody(std::string(R"({"e":5,"r":1,"p":[1,2]})") + std::string(4, '\0')));
    // EncodeFrame leaves this last header byte zero; 1 marks the body as gzip, like the 1 in the
    // hand-made frame at the end of this test.
    frame[5] = 1;
    FrameParser parser;
    std::string error;
    std::optional<ServerMessage> message;
    ASSERT_TRUE(parser.Feed(
        frame.data(), frame.size(), [&](const FrameParser::Frame& f) { message = DecodeBody(f, error); },
        error));
    ASSERT_TRUE(message) << error;
    EXPECT_EQ(message->e, 5);
    EXPECT_EQ(message->p->dump(), "[1,2]");

    // The length reads as 2147483647. The "{" is there because the parser looks at a header only
    // once a byte follows it.
    const char huge[] = "\xff\xff\xff\x7f\x00\x00{";
    EXPECT_FALSE(parser.Feed(
        huge, 7, [](const FrameParser::Frame&) {}, error));
    EXPECT_NE(error.find("exceeds the limit"), std::string::npos);

    // In turn: no JSON, e as a string, e absent, e with a real fraction, e above the int32 range,
    // and an r too large for a double.
    for (const char* bad : {"not json", R"({"e":"1","r":1})", R"({"r":1})", R"({"e":5.5,"r":1})",
                            R"({"e":3000000000,"r":1})", R"({"e":1,"r":1e400})"}) {
        EXPECT_FALSE(DecodeBody({bad, 0}, error)) << bad;
    }
    // The gzip signature alone is not enough: the bytes after it must form a real stream.
    EXPECT_FALSE(DecodeBody({"\x1f\x8b garbage", 1}, error));
}

}  // namespace
