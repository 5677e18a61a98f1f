#pragma once
#include "app/command_line.h"

namespace app {

inline constexpr int kExitBadInput = 2;

// Loads the package and its first scene, runs frames in real time and returns the exit status.
int RunGame(const RunOptions& options);

}  // namespace app
