#pragma once
// Turns the files assigned to each bundle rule into bundle files, and works out which bundles depend on
// which (a sprite's bundle depends on the bundle of its texture). Bundles are built on every core, each
// written to disk as soon as it is compressed, so memory holds only the bundles in progress; the bytes
// are the same whatever the number of threads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "build_rules.h"
#include "content_scan.h"
#include "engine/bundle_objects.h"

namespace pack {

struct BuiltBundle {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::vector<std::int32_t> deps;  // indexes of the bundle rules this bundle depends on, ascending
};

// Called after each bundle is written, with the bundles done so far and the total; from the building
// threads, one call at a time.
using BundleProgress = std::function<void(size_t done, size_t total)>;

// The object type a source file becomes, by extension (any letter case): .png .jpg .jpeg texture,
// .sprite sprite, .wav .ogg .flac .mp3 audio clip, .prefab node template, .scene scene, .asset data asset,
// .skeleton skeleton, .mat material, anything else text.
engine::AssetType TypeOfFile(const std::string& path);

// Writes each rule's bundle under `bundleFolder` at the rule's name. False with `error` naming the rules
// file, the rule and the file when a file cannot be read, is not a valid object of its type (an audio clip
// must decode to its end), or names a texture that no bundle holds (the first such rule in the rules' order);
// `threads` 0 means one per core.
bool BuildBundles(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  const std::string& bundleFolder, std::vector<BuiltBundle>& out, std::string& error,
                  const BundleProgress& progress = {}, unsigned threads = 0);

}  // namespace pack
