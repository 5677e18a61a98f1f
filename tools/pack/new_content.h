#pragma once
// `gamehost-pack new NAME DIR`: writes a minimal game content folder, ready to build and run to the
// login screen, from the built-in template (content/minimal).
#include <filesystem>
#include <string>

namespace pack {

// Writes the template into `folder` (which must not exist or be empty) for the game `name`: its
// manifest and the web answer's "version_info" become `name` in lower case, its product name `name`.
// Returns false with `error` set when the name or the folder is refused or a file cannot be written.
bool WriteNewContent(const std::string& name, const std::filesystem::path& folder, std::string& error);

}  // namespace pack
