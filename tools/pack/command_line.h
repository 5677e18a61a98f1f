#pragma once
// The command line of gamehost-pack (one command-line convention with the other programs, on CLI11):
//
//   gamehost-pack build CONTENT_FOLDER OUTPUT_FOLDER [--zip] [--platform NAME] [--sign-key KEYFILE]
//                       [--previous DIR]
//   gamehost-pack inspect FILE
//   gamehost-pack verify SERVER_FOLDER [--public-key FILE]
//   gamehost-pack keygen KEYFILE
//   gamehost-pack new NAME FOLDER
//   gamehost-pack check-skills CONTENT_FOLDER
//
// Exit status (cli/exit_status.h): 0 success, 1 a refused build, a file that read with errors, a
// folder with problems or a skill timeline naming a missing asset, 2 a usage error.
#include <ostream>
#include <string>
#include <vector>

namespace pack {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pack
