#pragma once
#include "app/command_line.h"

namespace app {

inline constexpr int kExitScriptError = 1;
inline constexpr int kExitTimeLimit = 124;

// Runs a Lua script in a host state with every binding, frames running in real time, until the script
// calls Application.Quit (its code is the exit status), a Lua error happens (1, the message and traceback
// on stderr) or the time limit passes (124).
int ExecScript(const ExecOptions& options);

}  // namespace app
