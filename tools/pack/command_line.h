#pragma once
// The command line of gamehost-pack:
//
//   gamehost-pack build CONTENT_FOLDER OUTPUT_FOLDER [--zip] [--platform NAME] [--previous DIR]
//   gamehost-pack inspect FILE
//   gamehost-pack new NAME FOLDER
//
// Exit status: 0 success, 1 a refused build or a file that read with errors, 2 a usage error.
#include <ostream>
#include <string>
#include <vector>

namespace pack {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pack
