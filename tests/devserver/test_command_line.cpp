/*
 * Runs the server's command-line parser on argument lists and checks the options it fills in or
 * the error text it returns, where an empty text means success. Answer and script files are
 * written to a temporary folder first, because the parser reads them while parsing.
 */
#include "devserver/command_line.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace devserver {
namespace {

std::string Parse(std::vector<std::string> args, CommandLine& out) {
    // The first entry stands for the program name, as in main. The pointers refer to the strings
    // in args, which is a by-value copy that lives until the parser returns.
    std::vector<const char*> argv{"gamehost-devserver"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(CommandLine, ReadsEveryFlag) {
    testing_support::TempDir temp;
    std::string answers =
        temp.Write("answers.json", R"({"answers": [{"action": "9", "answer": {"code": 0}}]})");
    std::string script = temp.Write("script.json", R"({"close_after": 3})");
    CommandLine line;
    // Values are given both as a separate argument and after "=". In "--web-fault=code=3" only the
    // first "=" separates the flag from its value, which leaves "code=3".
    ASSERT_EQ(
        Parse({"--root", temp.str(), "--port=8080", "--web-path", "/api", "--web-answers", answers,
               "--game-script", script, "--fault", "path=/Android/,drop=10", "--web-fault=code=3", "--quiet"},
              line),
        "");
    EXPECT_EQ(line.options.root, temp.path());
    EXPECT_EQ(line.options.port, 8080);
    EXPECT_EQ(line.options.webPath, "/api");
    ASSERT_EQ(line.options.webAnswers.answers.size(), 1u);
    // The script alone turns the game server on, with port 0 as no port was given for it.
    EXPECT_TRUE(line.options.gameServer);
    EXPECT_EQ(line.options.gamePort, 0);
    EXPECT_EQ(line.options.gameScript.closeAfter, 3);
    // The script file names no replies, so the entry for 3 can only come from the defaults.
    EXPECT_EQ(line.options.gameScript.replies.count(3), 1u);  // on top of the defaults
    ASSERT_EQ(line.options.faults.size(), 1u);
    EXPECT_EQ(line.options.faults[0].dropAfterBytes, 10u);
    ASSERT_EQ(line.options.webFaults.size(), 1u);
    EXPECT_EQ(line.options.webFaults[0].code, 3);
    EXPECT_TRUE(line.quiet);
}

TEST(CommandLine, RejectsBadInput) {
    testing_support::TempDir temp;
    std::string badJson = temp.Write("bad.json", "{");
    // Apart from the first three, the rows give a valid --root so that the failure comes from what
    // follows it: a port above 65535, a missing value, a path without its leading slash, broken or
    // missing files, a fault key meant for web faults, an unknown flag.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port", "0"},
        {"--root", temp / "missing"},
        {"--root", temp.str(), "--port", "70000"},
        {"--root", temp.str(), "--port"},
        {"--root", temp.str(), "--web-path", "api"},
        {"--root", temp.str(), "--web-answers", badJson},
        {"--root", temp.str(), "--game-script", temp / "missing.json"},
        {"--root", temp.str(), "--fault", "zip"},
        {"--root", temp.str(), "--bogus", "1"},
    };
    for (const auto& args : cases) {
        CommandLine line;
        std::string joined;
        for (const std::string& arg : args) joined += arg + " ";
        EXPECT_NE(Parse(args, line), "") << joined;
    }
    CommandLine help;
    // Help succeeds without --root, although the empty command line above is refused.
    EXPECT_EQ(Parse({"--help"}, help), "");
    EXPECT_TRUE(help.help);
}

}  // namespace
}  // namespace devserver
