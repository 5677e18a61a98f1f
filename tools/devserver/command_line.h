#pragma once

#include <string>

#include "devserver/dev_server.h"

namespace devserver {

struct CommandLine {
    Options options;
    bool help = false;
    bool quiet = false;
};

// Reads the flags of gamehost-devserver (listed by Usage) and the files they name. Returns an error
// text, empty on success.
std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& out);
std::string Usage();

}  // namespace devserver
