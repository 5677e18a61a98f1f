#pragma once
#include "app/command_line.h"
#include "cli/exit_status.h"

namespace app {

inline constexpr int kExitBadInput = cli::kExitUsage;

// Loads the package and its first scene, runs frames in real time with the terminal view and returns
// the exit status: the game's own when it quit, 1 for a failure under --strict, 2 for unusable input.
int RunGame(const RunOptions& options);

}  // namespace app
