#pragma once
// Turns the files assigned to each bundle rule into bundle bytes, and works out which bundles depend on
// which (a sprite's bundle depends on the bundle of its texture).
#include <cstdint>
#include <string>
#include <vector>

#include "build_rules.h"
#include "content_scan.h"
#include "engine/bundle_objects.h"

namespace pack {

struct BuiltBundle {
    std::string bytes;
    std::vector<std::int32_t> deps;  // indexes of the bundle rules this bundle depends on, ascending
};

// The object type a source file becomes, by extension (any letter case): .png .jpg .jpeg texture,
// .sprite sprite, .wav .ogg .flac .mp3 audio clip, .prefab node template, .scene scene, .asset data asset,
// anything else text.
engine::AssetType TypeOfFile(const std::string& path);

// False with `error` naming the rules file, the rule and the file when a file cannot be read, is not a
// valid object of its type (an audio clip must decode to its end), or names a texture that no bundle holds.
bool BuildBundles(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  std::vector<BuiltBundle>& out, std::string& error);

}  // namespace pack
