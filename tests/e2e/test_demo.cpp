// `gamehost demo` run as a child process with a fresh data folder: the update from content version 1 to 2
// through the local servers, a second run that finds everything current, and the size prompt answered.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Result = testing_support::CommandResult;

// Runs `gamehost demo ARGS` with no terminal on stdin and returns its exit status and stdout.
Result RunDemo(const std::string& args, const std::string& content = "") {
    const std::string env = content.empty() ? "" : "GAMEHOST_DEMO_CONTENT='" + content + "' ";
    const std::string command = env + GAMEHOST_EXE + " demo " + args + " </dev/null 2>/dev/null";
    return testing_support::RunCommand(command);
}

// The demo content is written alongside; name the first piece that is not there yet.
std::string MissingContent() {
    const fs::path demo = GAMEHOST_DEMO_DIR;
    for (const char* file :
         {"v1/build.json", "v2/build.json", "server/web_answers.json", "server/game_script.json"})
        if (!fs::exists(demo / file)) return (demo / file).string();
    return "";
}

// The summary's "fetched: N files, B bytes"; -1 each when it is missing.
std::pair<long long, long long> Fetched(const std::string& output) {
    std::smatch m;
    static const std::regex fetched("fetched: (\\d+) files, (\\d+) bytes");
    if (!std::regex_search(output, m, fetched)) return {-1, -1};
    return {std::stoll(m[1]), std::stoll(m[2])};
}
long long FetchedFiles(const std::string& output) {
    return Fetched(output).first;
}

// A copy of the demo content whose update is larger than 1 MiB (the size from which a player on a mobile
// network is asked): version 2 gets a bundle of 3 MB of poorly compressible text.
std::string LargeUpdateContent(const testing_support::TempDir& dir) {
    const fs::path content = dir.path() / "content";
    fs::copy(GAMEHOST_DEMO_DIR, content, fs::copy_options::recursive);
    std::string text(3'000'000, ' ');
    std::mt19937 random(7);
    for (char& ch : text) ch = static_cast<char>('a' + random() % 26);
    dir.Write("content/v2/Assets/ResSource/Demo/Large.txt", text);
    const fs::path rulesPath = content / "v2" / "build.json";
    auto rules = nlohmann::ordered_json::parse(std::ifstream(rulesPath));
    rules["bundles"].push_back({{"name", "large"}, {"files", {"Assets/ResSource/Demo/Large.txt"}}});
    std::ofstream(rulesPath) << rules.dump(2);
    return content.string();
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = MissingContent(); !missing.empty())
            GTEST_SKIP() << "demo content not complete: " << missing << " is missing";
    }

    std::string Args(const std::string& extra = "") const {
        return "--data " + data.str() + " --seconds 60 " + extra;
    }

    testing_support::TempDir data;
    testing_support::TempDir contentCopy;
};

TEST_F(DemoTest, UpdatesFromVersionOneToTwoThenFindsEverythingCurrent) {
    const Result first = RunDemo(Args());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("the game ended after the login screen (status 0)"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("content version: 1 -> 2"), std::string::npos) << first.output;
    EXPECT_GT(FetchedFiles(first.output), 0) << first.output;
    EXPECT_NE(first.output.find("100%"), std::string::npos) << "no finished progress bar:\n" << first.output;
    EXPECT_TRUE(fs::exists(data.path() / "files" / "gameconfigEx.json"));

    const Result second = RunDemo(Args());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("content version: 2 -> 2"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("fetched: 0 files, 0 bytes"), std::string::npos) << second.output;
}

TEST_F(DemoTest, CarrierNetworkWithNoCancelsAndQuitsWithoutDownloading) {
    const Result result = RunDemo(Args("--network carrier --no"), LargeUpdateContent(contentCopy));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("download cancelled, the game quit"), std::string::npos) << result.output;
    EXPECT_EQ(FetchedFiles(result.output), 0) << result.output;
}

TEST_F(DemoTest, CarrierNetworkWithoutTerminalOrAnswerCountsAsCancel) {
    const Result result = RunDemo(Args("--network carrier"), LargeUpdateContent(contentCopy));
    EXPECT_NE(result.output.find("download cancelled, the game quit"), std::string::npos) << result.output;
    EXPECT_EQ(FetchedFiles(result.output), 0) << result.output;
}

TEST_F(DemoTest, CarrierNetworkWithYesDownloads) {
    const Result result = RunDemo(Args("--network carrier --yes"), LargeUpdateContent(contentCopy));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("\n  > "), std::string::npos) << "no answered prompt:\n" << result.output;
    EXPECT_NE(result.output.find("content version: 1 -> 2"), std::string::npos) << result.output;
    EXPECT_GT(FetchedFiles(result.output), 0) << result.output;
}

TEST(DemoCommandLine, RefusesConflictingAnswersAndUnknownOptions) {
    for (const char* args : {"--yes --no", "--network satellite", "--seconds soon", "--frames 3", "--data"})
        EXPECT_EQ(RunDemo(args).status, 2) << args;
}

}  // namespace
