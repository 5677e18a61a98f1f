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
};

struct CommandLine {
    enum class Command { Help, Run } command = Command::Help;
    RunOptions run;
};

// Parses argv (without the program name). Returns nothing and sets `error` on a bad command line.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace app
