#pragma once
// Zips a folder with fixed bytes: the same files always give the same archive.
#include <string>

namespace pack {

// Writes every file under `folder` into the zip file `zipPath`: entries sorted by their "/"-separated
// relative path, no folder entries, one time stamp (1980-01-01 00:00), one set of attributes (a regular
// file, mode 0644), deflated at level 9.
bool ZipFolder(const std::string& folder, const std::string& zipPath, std::string& error);

}  // namespace pack
