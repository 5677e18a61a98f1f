/*
 * Runs the kvocore C interface through a KvocoreLibrary that each test sets up for itself, with
 * built-in defaults or with a JSON configuration. The KVO macro calls a function by name on that
 * instance, and TakeString turns a returned KvoString into text that can be compared; where no
 * value is expected, the raw pointer is compared with null. State set by one call, such as sync
 * parameters or the current function call, is read back by later calls, so the order of the calls
 * within a test matters. The last test reads the record file to see what calls without a return
 * value have done.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "kvocore_library.h"

namespace kvotest {
namespace {

TEST(LibkvocoreQueries, DefaultsDescribeASignedInTestUser) {
    KvocoreLibrary lib;
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetName)), "Sandbox Tester");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetId)), "sandbox-10001");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetChannelId)), "sandbox");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetAppKey)), "sandbox-app-key");
    EXPECT_FALSE(TakeString(KVO(lib, CAccountGetSessionId)).empty());
    EXPECT_EQ(KVO(lib, CAccountIsDefault), 1);
    EXPECT_EQ(KVO(lib, CAccountHasExitWindow), 0);
    EXPECT_EQ(TakeString(KVO(lib, CDeviceGetAppVersion)), "1.0.0");
    EXPECT_EQ(TakeString(KVO(lib, CDeviceGetObbPath)), "");
    EXPECT_EQ(KVO(lib, CDeviceHasNotchInScreen), 0);
    // A key without a value answers with a null pointer, so the result is compared directly and
    // not turned into text first.
    EXPECT_EQ(KVO(lib, CAccountGetOtherInfo, "missing"), nullptr);
    // The request stores its answer as other info under "localPrice." plus the product id, and it
    // has to be there when the call returns, because the next line reads it without waiting. The
    // gems300 product was not requested and therefore has no entry.
    KVO(lib, CPurchaseRequestLocalPrice, "com.gamehost.gems60");
    EXPECT_EQ(TakeString(KVO(lib, CPurchaseGetOtherInfo, "localPrice.com.gamehost.gems60")), "$0.99");
    EXPECT_EQ(KVO(lib, CPurchaseGetOtherInfo, "localPrice.com.gamehost.gems300"), nullptr);
}

TEST(LibkvocoreQueries, AnswerFromTheConfigurationInUtf8) {
    KvocoreLibrary lib(R"({
        "account": {"user": {"name": "测试玩家 Jöran", "session_id": "fixed"}, "is_default": 2},
        "device": {"has_notch": 1, "notch_height": 88, "android_id": "ид-7"},
        "calls": {"CAccountGetEmail": {"result": "fail"}, "CAccountHasUserCenter": {"result": "cancel"}}})");
    // The expected UTF-8 is spelled out byte by byte, three bytes for a Chinese character and two
    // for ö (C3 B6), so a conversion to another encoding on the way through the library would fail
    // the comparison.
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetName)),
              "\xE6\xB5\x8B\xE8\xAF\x95\xE7\x8E\xA9\xE5\xAE\xB6 J\xC3\xB6ran");
    EXPECT_EQ(TakeString(KVO(lib, CDeviceGetAndroidId)), "\xD0\xB8\xD0\xB4-7");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetSessionId)), "fixed");
    EXPECT_EQ(KVO(lib, CAccountIsDefault), 2);  // flags come back as configured, not squashed to 1
    EXPECT_EQ(KVO(lib, CDeviceGetNotchHeight), 88);
    // An entry under "calls" overrides the answer of the function it names: "fail" turns a string
    // query into null, and "cancel" turns a flag query into 0.
    EXPECT_EQ(KVO(lib, CAccountGetEmail), nullptr);
    EXPECT_EQ(KVO(lib, CAccountHasUserCenter), 0);
}

// One faulty configuration: label names the test case, reason is a part of the message expected on
// stderr. Each config carries the marker "s3cret", so the test can tell whether the message
// repeats file contents.
struct BrokenCase {
    const char* label;
    const char* config;
    const char* reason;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BrokenCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.label;
}

class LibkvocoreBrokenConfig : public testing::TestWithParam<BrokenCase> {};

TEST_P(LibkvocoreBrokenConfig, FallsBackToDefaultsWithoutQuotingTheFile) {
    // Capturing has to start before the library is constructed, because the configuration is read
    // and reported during construction.
    testing::internal::CaptureStderr();
    KvocoreLibrary lib(GetParam().config);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetAppKey)), "sandbox-app-key");
}

// The last argument builds the test names from the labels, giving for example
// Files/LibkvocoreBrokenConfig.FallsBackToDefaultsWithoutQuotingTheFile/WrongType. GoogleTest
// requires these suffixes to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, LibkvocoreBrokenConfig,
    testing::Values(BrokenCase{"Truncated", R"({"account": {"app_key": "s3cret-key", )", "not valid JSON"},
                    BrokenCase{"WrongType", R"({"account": {"app_key": ["s3cret-key"]}})",
                               "\"account.app_key\" must be a string"},
                    BrokenCase{"UnknownResult", R"({"calls": {"CAccountLogin": {"result": "s3cret"}}})",
                               "\"calls.CAccountLogin.result\" must be"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.label); });

// Copies a dictionary into a map by the cursor protocol: get a cursor, ask HasNext, take the key,
// then fetch the value with that same key handle. The loop goes on only while HasNext answers
// exactly 1, so a null or stale dictionary gives an empty map.
std::map<std::string, std::string> ReadDictionary(const KvocoreLibrary& lib, KvoDictionary* dict) {
    std::map<std::string, std::string> items;
    KvoCursor* cursor = KVO(lib, CDictionayAllKeys, dict);
    while (KVO(lib, CDictionayHasNext, dict, cursor) == 1) {
        KvoString* key = KVO(lib, CDictionayNextKey, dict, cursor);
        // Since C++17 the right side of an assignment is evaluated first, so the value is fetched
        // before the key is converted to text.
        items[TakeString(KVO(lib, Safe2String, key))] =
            TakeString(KVO(lib, CDictionayNextStringValue, dict, cursor, key));
    }
    return items;
}

TEST(LibkvocoreDictionary, SyncParamsReadBackThroughTheCursorProtocol) {
    KvocoreLibrary lib(R"({"account": {"sync_params": {"server": "s1"}}})");
    // The new role joins the configured parameters, while server replaces the configured "s1" with
    // "s2", so two entries are expected and not three.
    KVO(lib, CAccountSetSyncParam, "role", "Zoë");
    KVO(lib, CAccountSetSyncParam, "server", "s2");
    KvoDictionary* dict = KVO(lib, CAccountGetAllSyncParam);
    const std::map<std::string, std::string> expected = {{"role", "Zoë"}, {"server", "s2"}};
    EXPECT_EQ(ReadDictionary(lib, dict), expected);
    EXPECT_EQ(ReadDictionary(lib, dict), expected);  // a second cursor starts from the beginning

    // Cleaning removes configured parameters as well: server does not fall back to "s1".
    KVO(lib, CAccountCleanSyncParam);
    EXPECT_TRUE(ReadDictionary(lib, KVO(lib, CAccountGetAllSyncParam)).empty());
}

TEST(LibkvocoreDictionary, NullStaleAndForeignHandlesReadAsEmpty) {
    KvocoreLibrary lib;
    KVO(lib, CAccountSetSyncParam, "a", "1");
    KvoDictionary* oldest = KVO(lib, CAccountGetAllSyncParam);
    KvoCursor* cursor = KVO(lib, CDictionayAllKeys, oldest);
    KvoString* key = KVO(lib, CDictionayNextKey, oldest, cursor);
    // Fetching as many further dictionaries as the library keeps pushes out the oldest one, and
    // the key handle taken from it goes stale with it.
    for (int i = 0; i < KVOCORE_KEPT_DICTIONARIES; ++i) KVO(lib, CAccountGetAllSyncParam);

    EXPECT_TRUE(ReadDictionary(lib, oldest).empty());
    EXPECT_EQ(KVO(lib, Safe2String, key), nullptr);
    EXPECT_TRUE(ReadDictionary(lib, nullptr).empty());
    EXPECT_EQ(KVO(lib, Safe2String, nullptr), nullptr);
    KvoDictionary* fresh = KVO(lib, CAccountGetAllSyncParam);
    // Here the dictionary is valid but the cursor and key belong to the dropped one. The mix has
    // to answer null and 0 instead of reading from either dictionary.
    EXPECT_EQ(KVO(lib, CDictionayNextStringValue, fresh, cursor, key), nullptr);
    EXPECT_EQ(KVO(lib, CDictionayHasNext, fresh, cursor), 0);
}

TEST(LibkvocoreQueries, FinishedFunctionCallIsPublishedAsOtherInfo) {
    KvocoreLibrary lib;
    KVO(lib, CAccountCallFuntionBegin);
    KVO(lib, CAccountAddFunctionParam, "level", "3");
    KVO(lib, CAccountCallFunction, "submitRole");
    EXPECT_EQ(KVO(lib, CAccountGetOtherInfo, "lastFunction"), nullptr);  // published only at the end
    KVO(lib, CAccountCallFunctionEnd);
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetOtherInfo, "lastFunction")), "submitRole");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetOtherInfo, "lastFunction.level")), "3");

    // A second call without parameters must not inherit "level" from the first, so publishing
    // replaces the earlier entries as a whole.
    KVO(lib, CAccountCallFuntionBegin);
    KVO(lib, CAccountCallFunction, "ping");
    KVO(lib, CAccountCallFunctionEnd);
    EXPECT_EQ(KVO(lib, CAccountGetOtherInfo, "lastFunction.level"), nullptr);
}

TEST(LibkvocoreRecordFile, ReceivesScreensSharesPushesEventsAndReports) {
    // @DIR@ stands for the directory of this library instance, which is why the file is found
    // under lib.Dir() below.
    KvocoreLibrary lib(R"({"record_file": "@DIR@/record.jsonl"})");
    KVO(lib, CAccountShowToolbarWithPlace, 1, 3);
    KVO(lib, CShareShareText, "gg", 2);
    KVO(lib, CPushLocalPush, "daily", "Come back!", "20:00", 1, 2);
    KVO(lib, CGameAnalysisSetOtherInfo, "gold", "120");
    KVO(lib, CGameAnalysisCommit);
    KVO(lib, CBugReportSetUserIdentifier, "u-1");
    KVO(lib, CBugReportReportExceptionWithCategory, 4, "NullReference", "boom", "A.B()\n", "", 1);
    EXPECT_EQ(KVO(lib, CGameAnalysisGetOtherInfo, "gold"), nullptr);  // a commit starts a new event

    // The library is still alive at this point, so the lines must have reached the file without
    // waiting for it to shut down.
    std::ifstream in(lib.Dir() / "record.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    // Seven calls leave five lines: setting the gold info and the user identifier writes nothing
    // by itself, and their values appear in the commit and the exception report. The assertion
    // also guards the indexing that follows.
    ASSERT_EQ(lines.size(), 5u);
    // The whole object is compared, so an additional field in this line would fail the test too.
    EXPECT_EQ(lines[0],
              (nlohmann::json{{"call", "CAccountShowToolbarWithPlace"}, {"visible", 1}, {"place", 3}}));
    EXPECT_EQ(lines[1]["text"], "gg");
    EXPECT_EQ(lines[2]["content"], "Come back!");
    EXPECT_EQ(lines[3]["info"], (nlohmann::json{{"gold", "120"}}));
    EXPECT_EQ(lines[4]["name"], "NullReference");
    EXPECT_EQ(lines[4]["userId"], "u-1");
    EXPECT_EQ(lines[4]["terminate"], 1);
}

}  // namespace
}  // namespace kvotest
