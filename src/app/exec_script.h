#pragma once
#include "app/command_line.h"

namespace app {

inline constexpr int kExitScriptError = 1;
inline constexpr int kExitTimeLimit = 124;

// Runs the -e chunks, then the Lua script, in a host state with every binding (script_host.h), frames
// running in real time, until the script calls Application.Quit (its code is the exit status), a Lua
// error happens (1, the message and traceback on stderr) or the time limit passes (124). `require` finds
// modules beside the script first. Without a script the run ends once the chunks have run (0, or the
// code they gave Application.Quit).
int ExecScript(const ExecOptions& options);

}  // namespace app
