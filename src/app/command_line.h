#pragma once
// The gamehost command line.
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"

namespace app {

struct RunOptions {
    std::string package;
    std::string dataDir;  // empty: the user's data folder for the product
    engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
    engine::NetworkReachability network = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    long long frames = -1;
    double seconds = -1;
    bool quiet = false;
    bool hotReload = false;  // debug branches of the Lua host on, scripts reloaded as they change
};

struct ExecOptions {
    std::string script;
    std::vector<std::string> args;  // the script's arguments (arg[1]...)
    double seconds = 30;            // time limit
    bool verbose = false;           // echo the whole engine log, not only its errors
};

// How the demo answers the player's prompt before a large download on a mobile network.
enum class PromptAnswer { Ask, Yes, No };

struct DemoOptions {
    std::string dataDir;  // empty: the user's data folder for the demo
    engine::NetworkReachability network = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    PromptAnswer answer = PromptAnswer::Ask;  // Ask: on a terminal the player answers, else it cancels
    double seconds = -1;                      // time limit; -1: none
};

struct CommandLine {
    enum class Command { Help, Run, Exec, Demo } command = Command::Help;
    RunOptions run;
    ExecOptions exec;
    DemoOptions demo;
};

// Parses argv (without the program name). Returns nothing and sets `error` on a bad command line.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace app
