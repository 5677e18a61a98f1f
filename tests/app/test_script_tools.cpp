// A script author's tools run as a child process: `gamehost exec` with modules beside the script, -e, a
// data folder, an application package's content and a game server; `gamehost console` through a pipe;
// --strict-globals.
#include <gtest/gtest.h>

#include <string>

#include "devserver/dev_server.h"
#include "support/raw_tcp_server.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunCommand;
using testing_support::TempDir;
using Result = testing_support::CommandResult;

// Wraps text in single quotes so that the shell passes it on unchanged, newlines and double quotes
// included. A single quote cannot stand inside such quotes, so each one closes them, adds an
// escaped quote and opens them again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns stdout and stderr as one text. The shell parses the arguments, so Lua code has to go
// through Quoted or carry its own quotes.
Result Gamehost(const std::string& args) {
    return RunCommand(std::string(GAMEHOST_EXE) + " " + args + " 2>&1");
}

// An empty text is found in any output, which cases that check only the exit status make use of.
bool Has(const Result& r, const std::string& text) {
    return r.output.find(text) != std::string::npos;
}

TEST(Exec, RequiresModulesBesideTheScriptAndRunsCodeFirst) {
    TempDir dir;
    // The modules lie in the script's own folder, and the dot in 'lib.strings' stands for a
    // subfolder. The helper requires a module in turn, so the lookup must also work from inside a
    // module.
    dir.Write("tools/lib/strings.lua", "return { shout = function(s) return s:upper() .. '!' end }");
    dir.Write("tools/helper.lua", "local strings = require 'lib.strings'\nreturn { greet = strings.shout }");
    const std::string script = dir.Write("tools/main.lua",
                                         "local helper = require 'helper'\n"
                                         "print(helper.greet(prefix .. arg[1]))\n"
                                         "Application.Quit(3)\n");
    // The script reads the global `prefix`, which only the -e code sets, so the right output
    // proves that this code ran first and in the same Lua state. "hi " and the argument "there"
    // become "HI THERE!", and 3 is the status the script passes to Quit.
    const Result r = Gamehost("exec -e " + Quoted("prefix = 'hi '") + " " + script + " there");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_TRUE(Has(r, "HI THERE!")) << r.output;

    const Result early = Gamehost("exec -e " + Quoted("error('early')") + " " + script);
    EXPECT_EQ(early.status, 1) << early.output;
    EXPECT_TRUE(Has(early, "gamehost: -e: (command line):1: early")) << early.output;
    EXPECT_FALSE(Has(early, "HI THERE")) << "the script does not run after a failed chunk";

    // Write returns the path of the new file, so the script is created while the command is being
    // put together.
    const Result missing = Gamehost("exec " + dir.Write("tools/bad.lua", "require 'nowhere'"));
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_TRUE(Has(missing, "module 'nowhere' not found")) << missing.output;
}

// Without a script the host must stop by itself after the code. Plain success gives 0, Quit gives
// its own number, and an error gives 1 whether it comes from running the code or from parsing it.
TEST(Exec, CodeAloneEndsOnceItRan) {
    struct Case {
        std::string code;
        int status;
        std::string output;
    } cases[] = {
        {"print(6 * 7)", 0, "42"},
        {"Application.Quit(5)", 5, ""},
        {"error('no luck')", 1, "gamehost: -e: (command line):1: no luck"},
        {"x = = 1", 1, "unexpected symbol near '='"},
    };
    for (const auto& c : cases) {
        const Result r = Gamehost("exec -e " + Quoted(c.code));
        EXPECT_EQ(r.status, c.status) << c.code << "\n" << r.output;
        EXPECT_TRUE(Has(r, c.output)) << c.code << "\n" << r.output;
    }
    // A missing value for -e is a mistake in the command line and gives 2, which sets it apart
    // from code that failed with 1.
    EXPECT_EQ(Gamehost("exec -e").status, 2);
    EXPECT_TRUE(Has(Gamehost("exec"), "gamehost exec needs a Lua script or -e CODE"));
}

TEST(Exec, DataFolderHoldsTheScriptsFiles) {
    TempDir dir;
    const std::string data = dir.str() + "/data";
    const std::string write =
        "local out = io.open(Application.persistentDataPath .. '/note.txt', 'w') out:write('kept') "
        "out:close()";
    // One process writes the note and a second one reads it below, so the content has to reach the
    // disk and both runs have to derive the same path.
    ASSERT_EQ(Gamehost("exec --data " + data + " -e " + Quoted(write)).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data/files/note.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data/cache"));
    const Result r =
        Gamehost("exec --data " + data + " -e " +
                 Quoted("local f = Kvo.FileUtils.Instance\n"
                        "local path = Application.persistentDataPath .. '/note.txt'\n"
                        "print(f:GetWritablePath(), f:IsFileExists(path), f:GetDataFromFile(path))"));
    EXPECT_EQ(r.status, 0) << r.output;
    // Lua's print puts tabs between its values, so one search checks the path, the existence test
    // and the content together.
    EXPECT_TRUE(Has(r, data + "/files\ttrue\tkept")) << r.output;

    // A plain file occupies the name of the folder that the host has to create. The run must stop
    // with 2 before the code is of any use.
    dir.Write("blocked/files", "a file where the folder should be");
    const Result blocked = Gamehost("exec --data " + dir.str() + "/blocked -e 'print(1)'");
    EXPECT_EQ(blocked.status, 2) << blocked.output;
    EXPECT_TRUE(Has(blocked, "cannot create the data folder " + dir.str() + "/blocked/files"))
        << blocked.output;
}

TEST(Exec, LoadsTheAssetsAndUiPackagesOfAnApplicationPackage) {
    TempDir dir;
    const std::string pack = GAMEHOST_PACK_EXE;
    // The packing tool makes a new project and then builds it. Both are asserted, since the script
    // below needs the built result, and their output is dropped.
    ASSERT_EQ(RunCommand(pack + " new Sample " + dir.str() + "/content >/dev/null 2>&1").status, 0);
    ASSERT_EQ(
        RunCommand(pack + " build " + dir.str() + "/content " + dir.str() + "/out >/dev/null 2>&1").status,
        0);
    // The UI package is loaded by its Chinese name but looked up by the id "Update", which is also
    // its folder in the asset path. The button then shows that objects can be created from it.
    const std::string script = dir.Write("ui.lua", R"lua(
        local tips = Strata.Asset.Load("Assets/ResSource/Config/TipsConfig.json", "text")
        print("tips " .. tostring(tips.status == Strata.LoadableStatus.SuccessToLoad and #tips.asset.text > 0))
        ExUIPackage.LazyInitData()
        ExUIPackage.LoadPackage("游戏更新")
        local button = UI.UIPackage.CreateObject("游戏更新", "Btn")
        print("ui " .. UI.UIPackage.GetById("Update").assetPath .. " " .. button.name)
        Application.Quit(0)
    )lua");
    const Result r = Gamehost("exec --app " + dir.str() + "/out/app --data " + dir.str() + "/data " + script);
    EXPECT_EQ(r.status, 0) << r.output;
    // The two printed lines are searched for as one text, so nothing may be printed between them.
    EXPECT_TRUE(Has(r, "tips true\nui Assets/ResSource/FGUI/Update/Update Btn\n")) << r.output;

    const Result none = Gamehost("exec --app " + dir.str() + "/nothing -e 'print(1)'");
    EXPECT_EQ(none.status, 2) << none.output;
    EXPECT_TRUE(Has(none, dir.str() + "/nothing: no such application package")) << none.output;
}

TEST(Exec, ScriptsMakeTheNetworkGlueAndReachAGameServer) {
    TempDir dir;
    testing_support::RawTcpServer server;
    // The callback is set before connecting, and the connection is started one frame later because
    // the glue is not listening earlier. Once connected, the script sends its call and waits 0.3
    // s, so that the message can leave before Quit ends the process. A refused connection ends
    // with 4.
    const std::string script = dir.Write("net.lua", R"lua(
        local app = Node.Create("Net"):AddComponent("clientZivuApp")
        app:initZivuClient()
        app:SetConnectStateCall(function(ok)
          print("connected " .. tostring(ok))
          Zivu.ZivuClient.app:SendClientCall(1001, "hello", "server")
          coroutine.start(function() coroutine.wait(0.3) Application.Quit(ok and 0 or 4) end)
        end)
        coroutine.start(function()
          coroutine.step(1)  -- the glue registers for its events in its first frame
          Zivu.ZivuClient.app:ConnectServer("127.0.0.1", tonumber(arg[1]))
        end)
    )lua");
    // The server picks up the connection in the test's own process, and its port reaches the
    // script as arg[1]. The time limit ends the run if the callback is never called.
    const Result r = Gamehost("exec --seconds 10 " + script + " " + std::to_string(server.port()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r, "connected true")) << r.output;
    // The two arguments after the number arrive as a key and its value in "p".
    EXPECT_NE(server.received().find(R"({"e":1001,"c":1,"p":{"hello":"server"}})"), std::string::npos)
        << server.received();

    // An unknown component name has to raise a Lua error that names the failed call, instead of
    // giving nil.
    const Result unknown = Gamehost("exec -e " + Quoted("Node.Create('n'):AddComponent('NoSuchThing')"));
    EXPECT_EQ(unknown.status, 1) << unknown.output;
    EXPECT_TRUE(Has(unknown, "'Node.AddComponent' failed:")) << unknown.output;
}

TEST(Console, AnswersLinesFromAPipe) {
    TempDir dir;
    // The function spans three lines, so the console has to collect input until the chunk is
    // complete. Its call then uses both the function and the x from earlier lines: 42 + 1 is 43,
    // and the second value follows after a tab.
    const std::string input = dir.Write("input.txt",
                                        "x = 21 * 2\n"
                                        "x\n"
                                        "function add(a, b)\n"
                                        "  return a + b\n"
                                        "end\n"
                                        "add(x, 1), 'two'\n"
                                        "nosuch.field\n"
                                        "Time.frameCount > 3\n");
    const Result r = RunCommand(std::string(GAMEHOST_EXE) + " console < " + input + " 2>&1");
    // The end of the input closes the console with 0, even though one of its lines failed.
    EXPECT_EQ(r.status, 0) << r.output;
    // One value per expression line; a statement prints nothing; an error does not end the console;
    // frames ran between the lines.
    EXPECT_TRUE(Has(r, "42\n43\ttwo\n")) << r.output;
    EXPECT_TRUE(Has(r, "console:1: attempt to index global 'nosuch' (a nil value)")) << r.output;
    EXPECT_TRUE(Has(r, "\ntrue\n")) << r.output;
    EXPECT_FALSE(Has(r, "> ")) << "no prompt without a terminal";

    // The shell's printf turns each \n into a line break, so the console gets three lines. A
    // pipeline returns the status of its last command, here the host's.
    const Result quit = RunCommand("printf 'print(\"bye\")\\nApplication.Quit(6)\\nprint(\"late\")\\n' | " +
                                   std::string(GAMEHOST_EXE) + " console 2>&1");
    EXPECT_EQ(quit.status, 6) << quit.output;
    // An exact comparison, because it also shows that the line after Quit no longer runs.
    EXPECT_EQ(quit.output, "bye\n");
}

TEST(StrictGlobals, AnUnknownMemberOfABoundClassIsAnError) {
    // The second name is misspelt on purpose. By default it reads as nil and the code goes on;
    // with --strict-globals the same code stops at its second line.
    const std::string code = Quoted("print(Application.platform)\nprint(Application.platfrom)");
    const Result lenient = Gamehost("exec -e " + code);
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    EXPECT_TRUE(Has(lenient, "Android\nnil\n")) << lenient.output;

    const Result strict = Gamehost("exec --strict-globals -e " + code);
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_TRUE(Has(strict, "(command line):2: Application has no member 'platfrom'")) << strict.output;

    // Here the misspelt name is read from an object made with New, so the check covers instances
    // as well as the class tables. Only the message is checked, since the console goes on after an
    // error.
    const Result console = RunCommand("printf 'HttpData.New(\"http://h\").timout\\n' | " +
                                      std::string(GAMEHOST_EXE) + " console --strict-globals 2>&1");
    EXPECT_TRUE(Has(console, "console:1: HttpData has no member 'timout'")) << console.output;
}

// The host's own Lua and a new game's scripts read no unknown member: the run reaches the login screen.
TEST(StrictGlobals, ANewGameRunsToItsLoginScreen) {
    TempDir dir;
    const std::string pack = GAMEHOST_PACK_EXE;
    ASSERT_EQ(RunCommand(pack + " new Sample " + dir.str() + "/content >/dev/null 2>&1").status, 0);
    ASSERT_EQ(
        RunCommand(pack + " build " + dir.str() + "/content " + dir.str() + "/out >/dev/null 2>&1").status,
        0);
    devserver::Options options;
    options.root = dir.path() / "out/Bundles";
    // LoadWebAnswers and Start return an error text, so an empty string means success and a
    // failure shows its reason.
    ASSERT_EQ(devserver::LoadWebAnswers(dir.path() / "content/server/web_answers.json", options.webAnswers),
              "");
    devserver::DevServer server(std::move(options));
    ASSERT_EQ(server.Start(), "");
    // The server must be running by now, because its address goes into this file. It is written
    // into the data folder before the game starts, so that the game finds the local server at its
    // first start.
    dir.Write("data/files/gameconfigEx.json",
              R"({"gameUrl": ")" + server.BaseUrl() + R"(/", "source": "0", "gameKey": "1_10001_1_1"})");
    // The TLS library's one block at exit is not this test's matter (tests/e2e/libcrypto_leak.supp).
    const Result r =
        RunCommand("LSAN_OPTIONS=detect_leaks=0 " + std::string(GAMEHOST_EXE) + " run " + dir.str() +
                   "/out/app --data " + dir.str() + "/data --seconds 5 --strict-globals </dev/null 2>&1");
    // The child process has ended by now, so the server is no longer needed and stops before the
    // checks.
    server.Stop();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r, "\n[game] login screen\n")) << r.output;
    // Reaching the login screen is not enough: a strict-mode complaint or a logged error along the
    // way fails the test too.
    EXPECT_FALSE(Has(r, "has no member")) << r.output;
    EXPECT_FALSE(Has(r, "[Error]")) << r.output;
}

}  // namespace
