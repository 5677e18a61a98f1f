#pragma once
// `gamehost-pack inspect FILE`: a manifest, a version file, a bundle pack or a bundle as JSON, its records
// in file order, with the errors that reading met.
//
// The kind is told by content and name: a zip archive is a bundle, a name ending in ".version" a version
// file, one ending in ".bin" a bundle pack, anything else a manifest.
#include <nlohmann/json.hpp>
#include <string>

namespace pack {

// False (with `error`) only when the file cannot be read at all; errors inside it land in "errors".
bool Inspect(const std::string& path, nlohmann::ordered_json& out, std::string& error);

}  // namespace pack
