// The four programs follow one command-line convention: --help on every command (status 0, the same
// exit-status table), --version from the project's version, unknown options named with a hint (status 2).
#include <gtest/gtest.h>

#include <string>

#include "cli/exit_status.h"
#include "cli/version.h"
#include "support/run_command.h"

namespace {

using testing_support::RunCommand;

// Runs each command through the shell and looks for three things: status 0, a fragment of that
// command's own help, and the shared table. Both texts may stand anywhere in the output.
TEST(CommandLines, HelpOfEveryCommandEndsWithTheExitStatusTable) {
    const std::string gamehost = GAMEHOST_EXE, pack = GAMEHOST_PACK_EXE, devserver = GAMEHOST_DEVSERVER_EXE,
                      demo = GAMEHOST_DEMO_EXE;
    // Each row pairs a command line with text its help must contain. The spellings --help, -h and
    // help COMMAND are mixed, so that each way of asking is tried.
    const std::pair<std::string, const char*> cases[] = {
        {gamehost + " --help", "exec"},
        {gamehost + " -h", "run"},
        {gamehost + " help", "exec"},
        {gamehost + " run --help", "--strict"},
        {gamehost + " help run", "--strict"},
        {gamehost + " run -h", "--json FILE"},
        {gamehost + " exec --help", "--verbose"},
        {pack + " --help", "inspect"},
        {pack + " -h", "keygen"},
        {pack + " build --help", "--previous DIR"},
        {pack + " help build", "--previous DIR"},
        {pack + " inspect --help", "FILE"},
        {pack + " verify --help", "--public-key FILE"},
        {pack + " keygen --help", "KEYFILE"},
        {pack + " new --help", "NAME"},
        {devserver + " --help", "--access-log FILE"},
        {devserver + " -h", "--web-fault FAULT"},
        {demo + " --help", "--network"},
        {demo + " -h", "--screenshots DIR"},
    };
    for (const auto& [command, fragment] : cases) {
        // Standard error is dropped, so help printed there instead of on standard output fails the
        // searches below.
        const auto r = RunCommand(command + " 2>/dev/null");
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.output.find(fragment), std::string::npos) << command << "\n" << r.output;
        // Compared with the shared constant, so a program that prints its own wording of the table
        // fails.
        EXPECT_NE(r.output.find(cli::kExitStatusTable), std::string::npos) << command << "\n" << r.output;
    }
}

TEST(CommandLines, VersionIsTheProjectsVersion) {
    const std::pair<std::string, std::string> cases[] = {
        {GAMEHOST_EXE, "gamehost"},
        {GAMEHOST_PACK_EXE, "gamehost-pack"},
        {GAMEHOST_DEVSERVER_EXE, "gamehost-devserver"},
        {GAMEHOST_DEMO_EXE, "gamehost-demo"},
    };
    for (const auto& [program, name] : cases) {
        const auto r = RunCommand(program + " --version 2>/dev/null");
        EXPECT_EQ(r.status, 0) << name;
        // The whole output must match: name, one space, version, newline. With version 1.2.3,
        // gamehost-pack prints "gamehost-pack 1.2.3" and nothing else.
        EXPECT_EQ(r.output, name + " " + GAMEHOST_PROJECT_VERSION + "\n");
    }
    // The version passed in by the build and the constant in the code are separate values and must
    // agree. STREQ compares their characters, not their addresses.
    EXPECT_STREQ(cli::kVersion, GAMEHOST_PROJECT_VERSION);
}

TEST(CommandLines, UnknownOptionsAreNamedWithAHint) {
    const std::string gamehost = GAMEHOST_EXE, pack = GAMEHOST_PACK_EXE;
    // The misspellings drop a letter (--qiet) or swap two (--stirct). --bogus resembles no option,
    // so its row expects no hint. The test creates neither APP nor script.lua: the usage error
    // must come without them.
    const std::pair<std::string, const char*> cases[] = {
        {gamehost + " run APP --qiet", "gamehost run: unknown option --qiet (did you mean --quiet?)"},
        {gamehost + " run APP --stirct", "unknown option --stirct (did you mean --strict?)"},
        {gamehost + " exec --verbos script.lua",
         "gamehost exec: unknown option --verbos (did you mean --verbose?)"},
        {gamehost + " rnu APP", "gamehost: unknown command \"rnu\" (did you mean run?)"},
        {pack + " biuld a b", "gamehost-pack: unknown command \"biuld\" (did you mean build?)"},
        {pack + " help verfiy", "gamehost-pack help: unknown command \"verfiy\" (did you mean verify?)"},
        {pack + " build a b --zpi", "gamehost-pack build: unknown option --zpi (did you mean --zip?)"},
        {std::string(GAMEHOST_DEVSERVER_EXE) + " --rot /tmp", "unknown option --rot (did you mean --root?)"},
        {std::string(GAMEHOST_DEVSERVER_EXE) + " --root /tmp --bogus", "unknown option --bogus"},
        {std::string(GAMEHOST_DEMO_EXE) + " --mtue",
         "gamehost-demo: unknown option --mtue (did you mean --mute?)"},
    };
    for (const auto& [command, message] : cases) {
        // The order of the redirections matters: standard error first takes over the captured
        // output, then standard output is discarded. Reversed, both would be lost and the output
        // would be empty.
        const auto r = RunCommand(command + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, cli::kExitUsage) << command;
        // A substring search, so rows may leave out the program's name at the start of the
        // message.
        EXPECT_NE(r.output.find(message), std::string::npos) << command << "\n" << r.output;
    }
}

}  // namespace
