// Runs the gamehost executable as a player would and checks what it says and returns.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {
using testing_support::TempDir;

using Result = testing_support::CommandResult;

Result RunGamehost(const std::string& args) {
    return testing_support::RunCommand(std::string(GAMEHOST_EXE) + " " + args + " 2>&1");
}

void WritePackage(const TempDir& dir, const std::string& bootScene) {
    dir.Write("app/app.json",
              R"({"productName": "t", "scenes": ["scenes/Boot.scene", "scenes/ScLogin.scene"]})");
    dir.Write("app/scenes/Boot.scene", bootScene);
    dir.Write("app/scenes/ScLogin.scene", R"({"nodes": [{"name": "LoginRoot"}]})");
}

TEST(Gamehost, RunsThePackageForTheFramesAsked) {
    TempDir dir;
    WritePackage(
        dir, R"({"nodes": [{"name": "GameManager", "components": [{"type": "QLog"}, {"type": "Main"}]}]})");
    const Result r = RunGamehost("run " + dir.str() + "/app --data " + dir.str() + "/data --frames 3");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data/files/Log")) << r.output;
    EXPECT_EQ(
        RunGamehost("run " + dir.str() + "/app --data " + dir.str() + "/data --frames 3 --quiet").output, "");
}

TEST(Gamehost, BadInputEndsWithOneClearMessageAndStatusTwo) {
    TempDir dir;
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "components": [{"type": "Main"}]}, ]})");
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"run " + dir.str() + "/missing", dir.str() + "/missing: no such application package"},
        {"run " + dir.str() + "/app --data " + dir.str() + "/d", "scenes/Boot.scene: invalid JSON at byte"},
        {"run " + dir.str() + "/app --frames x", "--frames takes a whole number"},
        {"run " + dir.str() + "/app --frames 1 --seconds 1", "exclude each other"},
        {"run " + dir.str() + "/app --network lte", "unknown network \"lte\""},
        {"frobnicate", "unknown command \"frobnicate\""},
    };
    for (const auto& c : cases) {
        const Result r = RunGamehost(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // A number beyond double range is a format error with the same clean exit, not an abort.
    const std::string runApp = "run " + dir.str() + "/app --data " + dir.str() + "/d";
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "layer": 1e400}]})");
    Result r = RunGamehost(runApp);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("scenes/Boot.scene: invalid JSON"), std::string::npos) << r.output;
    dir.Write("app/app.json", R"({"productName": 1e400, "scenes": ["scenes/Boot.scene"]})");
    r = RunGamehost(runApp);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("app/app.json: invalid JSON"), std::string::npos) << r.output;
    dir.Write("app/app.json", "{}");
    EXPECT_NE(
        RunGamehost("run " + dir.str() + "/app").output.find("app.json: needs a non-empty \"scenes\" array"),
        std::string::npos);
}

TEST(Gamehost, HelpListsTheCommands) {
    const Result r = RunGamehost("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("run APP"), std::string::npos);
}

}  // namespace
