#pragma once

#include <string>
#include <string_view>

namespace devserver {

// A zip archive in memory holding one deflated entry `entryName` with `content`. The entry's sizes are
// in its local header, so readers that walk the archive as a stream can unpack it. Returns an empty
// string when the archive cannot be built.
std::string MakeZipArchive(std::string_view entryName, std::string_view content);

}  // namespace devserver
