// `gamehost exec` run as a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using Result = testing_support::CommandResult;

// Runs the program through a shell line, so spaces in args separate the arguments. Standard error
// is merged into the output, which lets the tests find messages from either stream in one string.
Result Exec(const std::string& args) {
    return testing_support::RunCommand(std::string(GAMEHOST_EXE) + " exec " + args + " 2>&1");
}

TEST(GamehostExec, TheScriptDecidesTheExitStatusAfterFramesRan) {
    testing_support::TempDir dir;
    // The words after the script path arrive as arg[1] and arg[2], here "7" and "two". The quit
    // call comes after a wait, so status 7 also proves that frames ran once the main chunk had
    // ended. A failing assert would end the run with another status.
    const std::string script = dir.Write("quit.lua", R"lua(
        assert(AppConst.AppName == "Code/LuaFramework" and SceneName.ScLogin == 3)
        coroutine.start(function()
          coroutine.wait(0.1)
          print("waited " .. tostring(Time.frameCount > 1) .. " " .. arg[2])
          Application.Quit(tonumber(arg[1]))
        end)
    )lua");
    const Result r = Exec(script + " 7 two");
    EXPECT_EQ(r.status, 7) << r.output;
    EXPECT_NE(r.output.find("waited true two"), std::string::npos) << r.output;
}

TEST(GamehostExec, ErrorsTimeLimitAndBadInput) {
    testing_support::TempDir dir;
    const std::string late = dir.Write("late.lua", R"lua(
        local function explode() error("boom") end
        coroutine.start(function() coroutine.wait(0.05); explode() end)
    )lua");
    const std::string syntax = dir.Write("syntax.lua", "x = = 1");
    // Never calls Application.Quit, so just the time limit can end this run.
    const std::string idle = dir.Write("idle.lua", "x = 1");
    // One run of the program: its arguments, the exit status and the texts that must all occur in
    // the output. Script errors give 1, the time limit gives 124, and unusable arguments or an
    // unreadable script give 2.
    struct Case {
        std::string args;
        int status;
        std::vector<std::string> output;
    } cases[] = {
        {late,
         1,
         {"gamehost: " + late + ": " + late + ":2: boom", "stack traceback:", "in function 'explode'"}},
        {syntax, 1, {"gamehost: " + syntax + ": " + syntax + ":1: unexpected symbol near '='"}},
        {"--seconds 0.2 " + idle, 124, {idle + " did not quit within 0.2 s"}},
        {dir.str() + "/missing.lua", 2, {"cannot read the script " + dir.str() + "/missing.lua"}},
        {"--seconds x " + idle, 2, {"--seconds takes a number of seconds"}},
        {"", 2, {"gamehost exec needs a Lua script"}},
    };
    for (const auto& c : cases) {
        const Result r = Exec(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        for (const auto& text : c.output)
            EXPECT_NE(r.output.find(text), std::string::npos) << c.args << "\n" << r.output;
    }
}

}  // namespace
