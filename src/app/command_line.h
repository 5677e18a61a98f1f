#pragma once
// The gamehost command line: one CLI11 program whose commands are each set up by one function.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/view_options.h"
#include "engine/application.h"

namespace CLI {
class App;
}

namespace app {

// How the player's prompt before a large download on a mobile network is answered.
enum class PromptAnswer { Ask, Yes, No };

struct RunOptions {
    std::string package;
    std::string dataDir;  // empty: the user's data folder for the product
    engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
    engine::NetworkReachability network = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    long long frames = -1;
    double seconds = -1;
    bool quiet = false;      // no terminal view and no engine log echo; errors still go to stderr
    bool strict = false;     // a Lua error, a failed update or a failed first scene end the run with 1
    std::string jsonEvents;  // the run's events as JSON lines into this file ("-": stdout); empty: none
    PromptAnswer answer = PromptAnswer::Ask;  // Ask: on a terminal the player answers, else cancel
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

struct CommandLine {
    enum class Command { Run, Exec, Console, Api } command = Command::Run;
    RunOptions run;
    ExecOptions exec;
    ConsoleOptions console;
    bool strictGlobals = false;  // reading an unknown member of a bound class is a Lua error
};

// Parses argv (without the program name) into `out`. Returns nothing when the command is to run;
// otherwise the exit status, after the help or the version went to `out` or the error to `err`.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& commandLine,
                                    std::ostream& out, std::ostream& err);

// The commands of gamehost, each added to the program by one function.
CLI::App* AddRunCommand(CLI::App& program, RunOptions& options, bool& strictGlobals);
CLI::App* AddExecCommand(CLI::App& program, ExecOptions& options, bool& strictGlobals);
CLI::App* AddConsoleCommand(CLI::App& program, ConsoleOptions& options, bool& strictGlobals);
CLI::App* AddApiCommand(CLI::App& program);

// Options the demo program shares with `gamehost run`.
void AddNetworkOption(CLI::App& command, engine::NetworkReachability& network);
void AddPromptAnswerOptions(CLI::App& command, PromptAnswer& answer);
void AddSecondsOption(CLI::App& command, double& seconds, const std::string& help);
bool ParseSeconds(const std::string& text, double& out);
bool ParseNetwork(const std::string& name, engine::NetworkReachability& out);

}  // namespace app
