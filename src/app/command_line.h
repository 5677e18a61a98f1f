#pragma once
// The gamehost command line.
#include <optional>
#include <string>
#include <vector>

#include "app/view_options.h"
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
    std::string audioOut;    // the mix into this WAV file instead of the device
    bool mute = false;
    ViewOptions view;  // screenshots and the window
};

struct ExecOptions {
    std::string script;             // empty: only the -e chunks run
    std::vector<std::string> code;  // -e chunks, run in order before the script
    std::vector<std::string> args;  // the script's arguments (arg[1]...)
    double seconds = 30;            // time limit
    bool verbose = false;           // echo the whole engine log, not only its errors
    std::string app;                // an application package whose content the script can load
    std::string dataDir;            // the data folder (default: the package's, none without --app)
};

struct ConsoleOptions {
    bool verbose = false;
    std::string app;
    std::string dataDir;
};

// How the demo answers the player's prompt before a large download on a mobile network.
enum class PromptAnswer { Ask, Yes, No };

struct CommandLine {
    enum class Command { Help, Run, Exec, Console, Api } command = Command::Help;
    RunOptions run;
    ExecOptions exec;
    ConsoleOptions console;
    bool strictGlobals = false;  // reading an unknown member of a bound class is a Lua error
};

// Parses argv (without the program name). Returns nothing and sets `error` on a bad command line.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

// Pieces of the parser that the demo program shares.
bool ParseSeconds(const std::string& text, double& out);
bool ParseNetwork(const std::string& name, engine::NetworkReachability& out);

}  // namespace app
