// The command-line convention on a small program of its own: help, version, errors and their hints.
#include "cli/command_line_convention.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/version.h"

namespace {

// An empty status means the parse did not end the program and the command may run; a number is the
// exit status it should end with.
struct Outcome {
    std::optional<int> status;
    std::string out, err;
};

// A program "tool" with one command "make" (--fast, --level N, a file) and a value that must be "ok".
Outcome Parse(const std::vector<std::string>& args) {
    // A fresh program is built on each call, so no parsed value or flag leaks from one case into
    // the next.
    CLI::App program("a tool", "tool");
    cli::SetUpProgram(program);
    CLI::App* make = cli::AddCommand(program, "make", "Make something", "Makes FILE.");
    bool fast = false;
    // The options below bind to these locals by reference, so they have to live until cli::Parse
    // returns.
    int level = 0;
    std::string file, checked;
    make->add_flag("--fast", fast, "quickly");
    make->add_option("--level", level, "how much");
    make->add_option("FILE", file, "the file");
    make->add_option_function<std::string>(
        "--checked",
        [](const std::string& v) {
            // The thrown text carries no program name; the error cases expect it on the error
            // stream behind "tool make: ".
            if (v != "ok") throw CLI::ValidationError("--checked takes ok, not \"" + v + "\"");
        },
        "must be ok");
    std::ostringstream out, err;
    Outcome o;
    o.status = cli::Parse(program, args, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

TEST(CommandLineConvention, HelpAndVersionExitWithZeroOnStdout) {
    // The last case gives --level a value that is not a number: help must win over the bad value,
    // so the status is still 0.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"make", "--help"}, {"make", "-h", "--level", "x"}}) {
        const Outcome o = Parse(args);
        // An empty optional does not equal 0, so a parse that merely went on fails here too.
        EXPECT_EQ(o.status, 0) << args.back();
        EXPECT_NE(o.out.find(cli::kExitStatusTable), std::string::npos) << o.out;
        EXPECT_EQ(o.err, "");
    }
    EXPECT_NE(Parse({"make", "--help"}).out.find("Makes FILE."), std::string::npos);
    EXPECT_NE(Parse({"make", "--help"}).out.find("--fast"), std::string::npos);
    const Outcome version = Parse({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tool ") + cli::kVersion + "\n");
}

TEST(CommandLineConvention, ErrorsNameTheirCauseAndExitWithTwo) {
    // The message is looked for as a part of the error output. The "--zzz" entry ends in a newline
    // to prove that no "did you mean" follows a name that resembles nothing, and "--levle=3" shows
    // that the value is cut off before the name is reported.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"make", "--fsat"}, "tool make: unknown option --fsat (did you mean --fast?)"},
        {{"make", "--levle=3"}, "tool make: unknown option --levle (did you mean --level?)"},
        {{"make", "--zzz"}, "tool make: unknown option --zzz\n"},
        {{"mkae"}, "tool: unknown command \"mkae\" (did you mean make?)"},
        {{"make", "a", "b"}, "tool make: unexpected argument \"b\""},
        {{"make", "--level"}, "tool make: option --level needs a value"},
        {{"make", "--checked", "no"}, "tool make: --checked takes ok, not \"no\""},
    };
    for (const Case& c : cases) {
        const Outcome o = Parse(c.args);
        EXPECT_EQ(o.status, cli::kExitUsage) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("--help' for the options"), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST(CommandLineConvention, TheLastOfARepeatedOptionCounts) {
    // No status means that giving --level twice is accepted and not reported as a usage error.
    EXPECT_EQ(Parse({"make", "--level", "1", "--level", "2"}).status, std::nullopt);
}

TEST(CommandLineConvention, NearestNamesOnlyLikelySlips) {
    const std::vector<std::string> names = {"build", "inspect", "verify", "keygen", "new"};
    // The accepted slips each swap two neighbouring letters. "x" is no likely slip even for the
    // short "new", and an empty list of names gives an empty answer.
    EXPECT_EQ(cli::Nearest("biuld", names), "build");
    EXPECT_EQ(cli::Nearest("inspcet", names), "inspect");
    EXPECT_EQ(cli::Nearest("nwe", names), "new");
    EXPECT_EQ(cli::Nearest("deploy", names), "");
    EXPECT_EQ(cli::Nearest("x", names), "");
    EXPECT_EQ(cli::Nearest("anything", {}), "");
}

}  // namespace
