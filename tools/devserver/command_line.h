#pragma once

#include <string>

#include "devserver/dev_server.h"

namespace devserver {

struct CommandLine {
    Options options;
    std::string accessLogFile;    // --access-log; main opens it
    std::string manifest;         // --manifest: the default web answer's "version_info"
    bool webAnswersFile = false;  // --web-answers given
    bool help = false;            // --help or -h: print Usage() and exit with 0
    bool version = false;         // --version: print Version() and exit with 0
    bool quiet = false;
};

// Reads the flags of gamehost-devserver (listed by Usage) and the files they name, on the command-line
// convention of every gamehost program (cli/). Returns an error text, empty on success.
std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& out);
std::string Usage();
std::string Version();

}  // namespace devserver
