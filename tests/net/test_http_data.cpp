/*
 * Checks how a request description is put together without any network. Query pairs build up a
 * string, post members build up a JSON body, and the candidate addresses with the retry count
 * decide how many attempts a request gets and where each one goes.
 */
#include "net/http_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {
using host::HttpData;

// Letters and digits are encoded too, so "Z9" becomes "%5a%39", and a character of two UTF-8 bytes
// gives two groups.
TEST(HttpData, UrlEncodeWritesEveryByteAsLowerCaseHex) {
    const struct {
        std::string value, encoded;
    } cases[] = {
        {"a b", "%61%20%62"}, {"\n", "%0a"}, {"\xc3\xa9", "%c3%a9"},  // é in UTF-8
        {"Z9", "%5a%39"},     {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpData::UrlEncode(c.value), c.encoded) << c.value;
}

// Only the value is encoded; the name goes into the string as it was given.
TEST(HttpData, QueryPairsAreJoinedWithQuestionMarkThenAmpersand) {
    HttpData data("http://host/q");
    EXPECT_EQ(data.GetSB(), "");
    data.AddGetData("k", "a b");
    EXPECT_EQ(data.GetSB(), "?k=%61%20%62");
    data.AddGetData("n_1", "\n");
    EXPECT_EQ(data.GetSB(), "?k=%61%20%62&n_1=%0a");
}

// Calls that share a first name merge into one object, as "user" does with name and id. Replacing
// the string under "action" with an object keeps its place at the front of the body.
TEST(HttpData, PostMembersNestUpToThreeLevels) {
    HttpData data("http://host/p");
    EXPECT_EQ(data.body(), "");
    data.AddPostData("action", "9");
    data.AddPostData("user", "name", "x");
    data.AddPostData("user", "id", "7");
    data.AddPostData("a", "b", "c", "d");
    data.AddPostData("action", "inner", "v");  // a string member becomes an object
    EXPECT_EQ(nlohmann::json::parse(data.body()),
              nlohmann::json::parse(
                  R"({"action":{"inner":"v"},"user":{"name":"x","id":"7"},"a":{"b":{"c":"d"}}})"));
    // Members keep the order they were added in.
    EXPECT_EQ(data.body().find("\"action\""), 1u);
}

TEST(HttpData, BodyWithInvalidUtf8IsStillJson) {
    HttpData data("http://host/p");
    data.AddPostData("k", "bad \xff byte");
    // The byte that is not valid UTF-8 comes back as the replacement character U+FFFD, whose UTF-8
    // form is ef bf bd; by default the JSON library would throw on it.
    EXPECT_EQ(nlohmann::json::parse(data.body())["k"], "bad \xef\xbf\xbd byte");
}

TEST(HttpData, MethodIsStoredInUpperCase) {
    HttpData data("http://host/p");
    EXPECT_EQ(data.method(), "");
    EXPECT_FALSE(data.IsPost());
    data.SetMethod("post");
    EXPECT_EQ(data.method(), "POST");
    EXPECT_TRUE(data.IsPost());
    data.SetMethod("Get");
    EXPECT_EQ(data.method(), "GET");
    EXPECT_FALSE(data.IsPost());
}

// Attempts until CheckRetryUrl gives up, with the candidate of each attempt.
std::vector<int> Attempts(HttpData& data) {
    // The first entry stands for the attempt made before any retry is asked for.
    std::vector<int> candidates{data.urlIndex()};
    while (data.CheckRetryUrl() && candidates.size() < 100) candidates.push_back(data.urlIndex());
    return candidates;
}

// Two candidates with one retry give 0, 0, 1, 1: each address is used up before the next one is
// tried, which makes 2 * (1 + 1) attempts.
TEST(HttpData, EachCandidateGetsOnePlusTheRetryCountAttempts) {
    const struct {
        int candidates, retries;
        std::vector<int> attempts;
    } cases[] = {
        {1, 2, {0, 0, 0}},
        {2, 2, {0, 0, 0, 1, 1, 1}},
        {3, 0, {0, 1, 2}},
        {2, 1, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        HttpData data("http://host/0");
        // The address from the constructor is candidate 0, so the added ones start at 1.
        for (int i = 1; i < c.candidates; ++i) data.AddCandidateUrl("http://host/" + std::to_string(i));
        data.SetRetryCount(c.retries);
        EXPECT_EQ(data.maxRetryCount(), c.retries);
        EXPECT_EQ(data.restRetryCount(), c.retries);
        EXPECT_EQ(Attempts(data), c.attempts) << c.candidates << " candidates, " << c.retries << " retries";
        // Giving up leaves the last candidate as the current address.
        EXPECT_EQ(data.GetCurUrl(), "http://host/" + std::to_string(c.candidates - 1));
        EXPECT_TRUE(data.candidatesUsedUp());

        // Restarting resets both the candidate and its retries, so the same sequence of attempts
        // comes out again.
        data.RestartCandidates();
        EXPECT_FALSE(data.candidatesUsedUp());
        EXPECT_EQ(Attempts(data), c.attempts);
    }
}

}  // namespace
