#pragma once
// Writing the files of a build (inside its temporary folder).
#include <string>

namespace pack {

// Writes `bytes` to `path`, creating its folders. False with `error` naming the path.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error);
// Copies a file, creating the target's folders.
bool CopyFileTo(const std::string& from, const std::string& to, std::string& error);

}  // namespace pack
