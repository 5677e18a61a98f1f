#pragma once
#include "app/command_line.h"

namespace app {

// `gamehost console`: an interactive Lua prompt in a live host state (script_host.h). Frames run in real
// time; between two frames one line of input runs. A line that is an expression prints its values (like
// `return LINE`); an unfinished statement waits for more lines. Errors go to stderr and the prompt goes
// on. Line editing and history through readline when stdin is a terminal; plain lines from a pipe. Ends
// at the end of input (0) or when a line calls Application.Quit (its code).
int RunConsole(const ConsoleOptions& options);

}  // namespace app
