// A new game as a content author starts one: `gamehost-pack new`, `gamehost-pack build`, the update files
// served by the devserver with the content's own web answers, and `gamehost run` to the login screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "devserver/dev_server.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunCommand;

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The lines of `output` the engine log marks as errors, and the host's own error lines.
std::string ErrorLines(const std::string& output) {
    // Only the start of a line counts: "[Error] x" is collected, while a line that has "[Error]"
    // further in is not. getline drops the line break, so it is added back to keep the result
    // readable in a failure message.
    std::istringstream lines(output);
    std::string errors;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[Error]") || line.starts_with("[Exception]") || line.starts_with("[Assert]") ||
            line.starts_with("gamehost:"))
            errors += line + "\n";
    }
    return errors;
}

// Goes through the whole chain in order, each step using what the one before it left on disk. The
// early steps are ASSERTs because nothing after them could work without their output.
TEST(NewGame, BuildsServesAndRunsToTheLoginScreenWithoutAnError) {
    testing_support::TempDir dir;
    const auto content = dir.path() / "Sample";
    const auto out = dir.path() / "out";
    const auto data = dir.path() / "data";

    const auto made = RunCommand(std::string(GAMEHOST_PACK_EXE) + " new Sample " + Quoted(content) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const auto built = RunCommand(std::string(GAMEHOST_PACK_EXE) + " build " + Quoted(content) + " " +
                                  Quoted(out) + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_NE(built.output.find("manifest sample"), std::string::npos) << built.output;

    devserver::Options options;
    options.root = out / "Bundles";
    ASSERT_EQ(devserver::LoadWebAnswers(content / "server" / "web_answers.json", options.webAnswers), "");
    devserver::DevServer server(std::move(options));
    ASSERT_EQ(server.Start(), "");
    // The config needs the server's URL, so it is written after Start and before the run. It lands
    // in the folder passed below as --data.
    dir.Write("data/files/gameconfigEx.json",
              R"({"gameUrl": ")" + server.BaseUrl() + R"(/", "source": "0", "gameKey": "1_10001_1_1"})");

    // stderr is merged into the output here, so ErrorLines sees the messages of both streams.
    const auto run = RunCommand("LSAN_OPTIONS=suppressions=" GAMEHOST_LEAK_SUPPRESSIONS " " +
                                std::string(GAMEHOST_EXE) + " run " + Quoted(out / "app") + " --data " +
                                Quoted(data) + " --seconds 6 </dev/null 2>&1");
    server.Stop();
    EXPECT_EQ(run.status, 0) << run.output;
    // The line breaks on both sides require the script's text to stand alone on its line, with
    // nothing before or after it.
    EXPECT_NE(run.output.find("\n[game] login screen\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("UpdateFlag: new content downloaded = true"), std::string::npos) << run.output;
    // Comparing with an empty string, not just testing for emptiness, makes a failure print the
    // offending lines.
    EXPECT_EQ(ErrorLines(run.output), "") << run.output;
}

TEST(NewGame, RefusesAFolderInUseAndABadName) {
    testing_support::TempDir dir;
    // A single file is enough to make the folder count as in use.
    dir.Write("used/keep.txt", "mine");
    const std::string pack = GAMEHOST_PACK_EXE;
    const auto used = RunCommand(pack + " new Game " + Quoted(dir.path() / "used") + " 2>&1");
    EXPECT_EQ(used.status, 1);
    EXPECT_NE(used.output.find("is not empty"), std::string::npos) << used.output;
    const auto bad = RunCommand(pack + " new 'a/b' " + Quoted(dir.path() / "fresh") + " 2>&1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("must be letters, digits"), std::string::npos) << bad.output;
    // The bad name has to be refused before anything is written, so the target folder must not
    // even exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh"));
}

}  // namespace
