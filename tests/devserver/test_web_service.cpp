/*
 * Checks the JSON answers to the update query, first through the parsing and answering functions
 * alone and then over HTTP. An answers file is parsed into a list, a query picks an entry by
 * action and optional game key, and {base} in its strings is replaced by the server's URL. The
 * HTTP tests also queue faults that change the next answers: another code, an empty body, another
 * status, a delay or a zipped body. The fixture must fill the options before the server starts.
 */
#include "devserver/web_service.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "devserver/http_client.h"
#include "devserver/server_fixture.h"

namespace devserver_test {
namespace {

using devserver::Fault;
using Json = nlohmann::ordered_json;

// The keyed entry stands before the general one for the same action. One action is a string and
// the other a number, and {base} appears both at the top level and inside an array, so these forms
// are covered together.
constexpr const char* kAnswers = R"({
  "answers": [
    {"action": "9", "game_key": "101_0_0_1",
     "answer": {"code": 0, "updateUrl": "{base}/out/", "version_info": "out_version"}},
    {"action": 9,
     "answer": {"code": 0, "updateUrl": "{base}/Bundles/", "version_info": "demo", "isss": "1",
                "nested": ["{base}"]}}
  ]
})";

// This game key matches no keyed entry, so the query falls through to the general answer.
constexpr const char* kUpdateQuery = R"({"action":"9","game_key":"1_0_0_1"})";

// Unpacks every entry of a zip archive held in memory, one after another.
std::string UnzipAll(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means libzip does not take over the buffer, so `bytes` has to stay alive until the
    // archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source with the caller, who must free it. After a successful
        // open the archive owns it, and zip_close releases it.
        if (source) zip_source_free(source);
        return "<not a zip archive>";
    }
    std::string content;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The uncompressed size from the directory sets the buffer, so one read can take the whole
        // entry.
        std::string entry(static_cast<size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, entry.data(), entry.size());
        zip_fclose(file);
        content += entry;
    }
    zip_close(archive);
    return content;
}

TEST(WebAnswers, ParsesTheAnswersFile) {
    devserver::WebAnswers answers;
    ASSERT_EQ(devserver::ParseWebAnswers(kAnswers, answers), "");
    ASSERT_EQ(answers.answers.size(), 2u);
    EXPECT_EQ(answers.answers[0].gameKey, "101_0_0_1");
    EXPECT_EQ(answers.answers[1].action, "9");  // a number is taken as its text
    EXPECT_FALSE(answers.answers[1].gameKey);

    // The cases are broken JSON, a wrong top-level type, a list that is not an array, an entry
    // without an action, and an answer that is not an object.
    for (const char* bad : {"[", "[]", R"({"answers": {}})", R"({"answers": [{"answer": {}}]})",
                            R"({"answers": [{"action": "9", "answer": 3}]})"}) {
        EXPECT_NE(devserver::ParseWebAnswers(bad, answers), "") << bad;
    }
}

TEST(WebAnswers, AnswerMatchesActionAndGameKey) {
    devserver::WebAnswers answers;
    ASSERT_EQ(devserver::ParseWebAnswers(kAnswers, answers), "");
    int status = 0;
    Json general = Json::parse(devserver::AnswerUpdateQuery(answers, kUpdateQuery, "http://h:1", status));
    EXPECT_EQ(status, 200);
    // The keys keep the order of the answers file, and action_id is appended with the action from
    // the query.
    EXPECT_EQ(general.dump(),
              R"({"code":0,"updateUrl":"http://h:1/Bundles/","version_info":"demo","isss":"1",)"
              R"("nested":["http://h:1"],"action_id":"9"})");

    Json keyed = Json::parse(devserver::AnswerUpdateQuery(answers, R"({"action":"9","game_key":"101_0_0_1"})",
                                                          "http://h:1", status));
    EXPECT_EQ(keyed["version_info"], "out_version");

    Json unknown =
        Json::parse(devserver::AnswerUpdateQuery(answers, R"({"action":"4"})", "http://h:1", status));
    EXPECT_EQ(status, 200);
    // An unknown action is still HTTP 200 and fails only through code 1 in the body. Text that is
    // not JSON gets status 400 instead.
    EXPECT_EQ(unknown["code"], 1);
    EXPECT_EQ(unknown["action_id"], "4");

    devserver::AnswerUpdateQuery(answers, "not json", "http://h:1", status);
    EXPECT_EQ(status, 400);
}

class WebServiceTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // Parsing writes straight into the options that the server is started with, so it has to
        // come before StartServer.
        ASSERT_EQ(devserver::ParseWebAnswers(kAnswers, m_options.webAnswers), "");
        m_options.webPath = "/api/update";
        StartServer();
    }
    HttpResult Query() { return Post(Url("/api/update"), kUpdateQuery); }
};

TEST_F(WebServiceTest, PostOfTheUpdateQueryGetsTheAnswerWithTheServersOwnUrl) {
    HttpResult result = Query();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.Header("content-type"), "application/json;charset=UTF-8");
    Json answer = Json::parse(result.body);
    EXPECT_EQ(answer["code"], 0);
    // The expected URL is built from BaseUrl(), since the port is known only once the server runs.
    EXPECT_EQ(answer["updateUrl"], m_server->BaseUrl() + "/Bundles/");
    EXPECT_EQ(answer["version_info"], "demo");

    EXPECT_EQ(Post(Url("/"), kUpdateQuery).status, 404);  // only the configured path answers
}

TEST_F(WebServiceTest, DefaultAnswersPointAtTheServedRoot) {
    // The server is restarted so that the changed answers take effect. BaseUrl() is read after
    // that, because the new server may have another port.
    m_server->Stop();
    m_options.webAnswers = devserver::DefaultWebAnswers();
    StartServer();
    Json answer = Json::parse(Query().body);
    EXPECT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["updateUrl"], m_server->BaseUrl() + "/");
}

TEST_F(WebServiceTest, WrongCodeEmptyBodyAndStatusFaults) {
    // The fault replaces only the code field, and times = 1 lets it act on a single answer, so the
    // second query is normal again.
    m_server->WebFaults().Add(Fault{.times = 1, .code = 5});
    Json wrong = Json::parse(Query().body);
    EXPECT_EQ(wrong["code"], 5);
    EXPECT_EQ(wrong["updateUrl"], m_server->BaseUrl() + "/Bundles/");  // the rest of the answer stays
    EXPECT_EQ(Json::parse(Query().body)["code"], 0);                   // once only

    m_server->WebFaults().Clear();
    m_server->WebFaults().Add(Fault{.times = 1, .emptyBody = true});
    HttpResult empty = Query();
    // An empty body keeps status 200, which lets a client's handling of missing content be tested
    // apart from HTTP errors.
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");

    m_server->WebFaults().Add(Fault{.status = 500});
    EXPECT_EQ(Query().status, 500);
}

TEST_F(WebServiceTest, SlowAnswer) {
    m_server->WebFaults().Add(Fault{.delayMs = 300});
    HttpResult result = Query();
    // Only the lower bound is checked, because a busy machine can make the answer slower. The
    // delay leaves the content unchanged.
    EXPECT_GE(result.elapsed, std::chrono::milliseconds(300));
    EXPECT_EQ(Json::parse(result.body)["code"], 0);
}

TEST_F(WebServiceTest, ZippedAnswerIsAZipStreamOfTheJsonText) {
    m_server->WebFaults().Add(Fault{.zipBody = true});
    HttpResult zipped = Query();
    EXPECT_EQ(zipped.status, 200);
    // A zip local file header has 30 fixed bytes, so this guards the fixed offsets read below.
    ASSERT_GE(zipped.body.size(), 30u);
    EXPECT_EQ(zipped.body.substr(0, 4), std::string("PK\3\4"));
    // General-purpose flag bit 3 clear: the sizes stand in the local header, as a stream reader needs.
    EXPECT_EQ(static_cast<unsigned char>(zipped.body[6]) & 0x08, 0);
    std::string text = UnzipAll(zipped.body);
    // The uncompressed size is a little-endian number in bytes 22 to 25 of the local header, so it
    // is built from byte 25 down. 2C 01 00 00 would give 300.
    uint32_t sizeInHeader = 0;
    for (int i = 3; i >= 0; --i)
        sizeInHeader = (sizeInHeader << 8) | static_cast<unsigned char>(zipped.body[22 + i]);
    // The unpacked text joins the entries of the archive, so equality with the first header's size
    // also shows that no further entry adds content.
    EXPECT_EQ(sizeInHeader, text.size());
    Json answer = Json::parse(text);
    EXPECT_EQ(answer["updateUrl"], m_server->BaseUrl() + "/Bundles/");
}

}  // namespace
}  // namespace devserver_test
