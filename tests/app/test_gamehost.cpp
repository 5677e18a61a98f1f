// Runs the gamehost executable as a player would and checks what it says and returns.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {
using testing_support::TempDir;

using Result = testing_support::CommandResult;

// Runs the executable through a shell and folds stderr into stdout, so one string holds both
// normal output and errors. The arguments go in unquoted: the shell splits them at spaces, and a
// path containing a space would fall apart.
Result RunGamehost(const std::string& args) {
    return testing_support::RunCommand(std::string(GAMEHOST_EXE) + " " + args + " 2>&1");
}

// Writes an application package under app/ with two scenes, of which the test supplies only the
// first. Calling it again on the same folder replaces the files, which lets a test swap in another
// boot scene.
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
    // The package and the data folder lie side by side in the temporary folder, so what the run
    // writes does not mix with the package. The frame limit is what ends the run.
    const Result r = RunGamehost("run " + dir.str() + "/app --data " + dir.str() + "/data --frames 3");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data/files/Log")) << r.output;
    // --quiet leaves the errors (this package lacks the start-up's files), and only them.
    const Result quiet =
        RunGamehost("run " + dir.str() + "/app --data " + dir.str() + "/data --frames 3 --quiet");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_NE(quiet.output.find("[Error] FileNotFoundException"), std::string::npos) << quiet.output;
    std::istringstream lines(quiet.output);
    // Checks line by line, so an error text that spilled onto a second line without the prefix
    // would fail too.
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("[Error] ")) << line;
    // The same run without --quiet has to print more; otherwise the line check above would prove
    // nothing about the option.
    EXPECT_LT(quiet.output.size(), r.output.size());
}

TEST(Gamehost, ScreenshotsOfTheRunAndOfAScript) {
    TempDir dir;
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "components": [{"type": "Main"}]}]})");
    Result r =
        RunGamehost("run " + dir.str() + "/app --data " + dir.str() +
                    "/data --frames 4 --quiet --screenshots " + dir.str() + "/shots --screenshot-every 2");
    // The number in a picture's name counts pictures, not frames: with 4 frames and a step of 2,
    // frames 1, 2 and 4 are taken and become 0001, 0002 and 0003. A fourth file would mean that
    // one frame too many was captured.
    EXPECT_EQ(r.status, 0) << r.output;
    // The first frame shows the (empty) root; frames 2 and 4 come from --screenshot-every.
    for (const char* name : {"0001-none.png", "0002-none.png", "0003-none.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shots/0004-none.png"));

    // The script turns its result into the exit status, 0 for a saved picture and 3 for a failure,
    // and prints the error text for the log. The test makes no script/ folder, so saving the
    // picture has to create it.
    dir.Write("shot.lua",
              "local ok, err = UI.Screenshot(arg[1])\n"
              "print(tostring(ok) .. ' ' .. tostring(err) .. ' ' .. tostring(UI.HasPlayer()))\n"
              "Application.Quit(ok and 0 or 3)\n");
    r = RunGamehost("exec " + dir.str() + "/shot.lua " + dir.str() + "/script/picture.png");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("true nil false"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "script/picture.png"));
}

TEST(Gamehost, BadInputEndsWithOneClearMessageAndStatusTwo) {
    TempDir dir;
    // The comma after the only node makes the boot scene invalid JSON, while app.json stays valid.
    // Only the second case below is about that; the others must report their own mistake although
    // the scene is broken as well.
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
        {"run " + dir.str() + "/app --audio-out", "option --audio-out needs a value"},
        {"run " + dir.str() + "/app --data " + dir.str() + "/d --audio-out " + dir.str() + "/none/x.wav",
         "cannot open the sound output " + dir.str() + "/none/x.wav"},
        {"run " + dir.str() + "/app --screenshot-every 5", "--screenshot-every needs --screenshots DIR"},
        {"run " + dir.str() + "/app --screenshots d --screenshot-every 0", "number of frames above 0"},
        {"run " + dir.str() + "/app --window --size 10x10", "--size takes WIDTHxHEIGHT"},
        {"run " + dir.str() + "/app --size 600x800", "--size needs --window"},
    };
    // The message is searched for as a part of the output, so a case can give just the telling
    // words. The arguments are printed on failure because all cases share these two checks.
    for (const auto& c : cases) {
        const Result r = RunGamehost(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // A number beyond double range is a format error with the same clean exit, not an abort.
    const std::string runApp = "run " + dir.str() + "/app --data " + dir.str() + "/d";
    // A double ends near 1.8e308, so 1e400 is well-formed JSON text that cannot be stored. This
    // replaces the scene with the stray comma, leaving the number as its only fault.
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "layer": 1e400}]})");
    Result r = RunGamehost(runApp);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("scenes/Boot.scene: invalid JSON"), std::string::npos) << r.output;
    // The boot scene still holds its own 1e400 here, yet the message must name app.json: the
    // package description has to be read before any scene.
    dir.Write("app/app.json", R"({"productName": 1e400, "scenes": ["scenes/Boot.scene"]})");
    r = RunGamehost(runApp);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("app/app.json: invalid JSON"), std::string::npos) << r.output;
    // Valid JSON this time, but without scenes, so the complaint is about content and not about
    // format.
    dir.Write("app/app.json", "{}");
    EXPECT_NE(
        RunGamehost("run " + dir.str() + "/app").output.find("app.json: needs a non-empty \"scenes\" array"),
        std::string::npos);
}

TEST(Gamehost, AudioOutRecordsTheRunIntoAWavFile) {
    TempDir dir;
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "components": [{"type": "Main"}]}]})");
    const std::string wav = dir.str() + "/run.wav";
    // The run is muted, and the recording must be written all the same.
    const Result r = RunGamehost("run " + dir.str() + "/app --data " + dir.str() +
                                 "/data --frames 20 --quiet --mute " + "--audio-out " + wav);
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 48 kHz for 0.1 s is 4800 sample frames, each of 4 bytes in 16-bit stereo; with a 44-byte
    // header that makes 19244 bytes. It is an ASSERT because substr(8, 4) below would throw on a
    // file shorter than 8 bytes.
    ASSERT_GT(bytes.size(), 44u + 4 * 4800) << "at least 0.1 s of 48 kHz stereo";
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
}

TEST(Gamehost, ADataFolderThatCannotBeMadeEndsWithStatusTwo) {
    TempDir dir;
    WritePackage(dir, R"({"nodes": [{"name": "GameManager", "components": [{"type": "Main"}]}]})");
    for (const std::string folder : {"files", "cache"}) {
        const std::string data = dir.str() + "/data-" + folder;
        // A plain file takes the name the host needs for a folder, so creating the folder must
        // fail. Each name gets a data folder of its own, which keeps the two cases apart.
        dir.Write("data-" + folder + "/" + folder, "a file where the folder should be");
        const Result r = RunGamehost("run " + dir.str() + "/app --data " + data + " --frames 1");
        EXPECT_EQ(r.status, 2) << folder << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot create the data folder " + data + "/" + folder), std::string::npos)
            << r.output;
    }
}

TEST(Gamehost, HelpListsTheCommands) {
    const Result r = RunGamehost("--help");
    EXPECT_EQ(r.status, 0);
    // The spaces around the name match an indented entry of the command list and not the same
    // letters inside another word.
    EXPECT_NE(r.output.find("  run "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  exec "), std::string::npos) << r.output;
}

}  // namespace
