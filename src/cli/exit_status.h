#pragma once
// The exit statuses every program of the project uses, and the table each --help ends with.

namespace cli {

inline constexpr int kExitOk = 0;           // the work asked for was done
inline constexpr int kExitFailed = 1;       // the work failed (the message says why)
inline constexpr int kExitUsage = 2;        // a bad command line, or a file or folder it names is unusable
inline constexpr int kExitTimeLimit = 124;  // a time limit passed before the work was done

inline constexpr const char* kExitStatusTable =
    "Exit status (the same for every gamehost program):\n"
    "  0    done: the work asked for was done (for a game: its frames or seconds ran, it reached\n"
    "       the login screen, or it quit with status 0)\n"
    "  1    the work failed: a refused build, a file read with errors, a server that could not start,\n"
    "       a Lua error of exec, and under run --strict a Lua error, a failed update or first scene\n"
    "  2    usage error: a bad command line, or a package, script, file or folder it names that\n"
    "       cannot be used\n"
    "  124  a time limit passed before the work was done (exec, gamehost-demo --seconds)\n"
    "  N    any other status is the game's or script's own (Application.Quit(N))\n";

}  // namespace cli
