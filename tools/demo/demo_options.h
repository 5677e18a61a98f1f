#pragma once
// The gamehost-demo command line.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace demo {

struct DemoOptions {
    std::string dataDir;  // empty: the user's data folder for the demo
    engine::NetworkReachability network = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    app::PromptAnswer answer =
        app::PromptAnswer::Ask;  // Ask: on a terminal the player answers, else it cancels
    double seconds = -1;         // time limit; -1: none
    std::string audioOut;        // the sound into this WAV file, not the device
    bool mute = false;
    app::ViewOptions view;  // screenshots and the window (where the player presses the login button)
};

// Parses argv (without the program name) into `options`. Returns nothing when the demo is to run;
// otherwise the exit status, after the help or the version went to `out` or the error to `err`.
std::optional<int> ParseDemoOptions(const std::vector<std::string>& args, DemoOptions& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace demo
