#pragma once
// The index of an asset bundle: the entry "index.json" of the bundle's zip archive (docs/bundle-format.md).
//
//   {"format": 1, "objects": [{"name": "Assets/UI/Logo.png", "type": "texture", "dependencies": []}, ...]}
#include <string>
#include <vector>

#include "engine/bundle_objects.h"

namespace engine {

inline constexpr const char* kBundleIndexName = "index.json";
inline constexpr int kBundleFormat = 1;

struct BundleEntry {
    std::string name;  // full asset path, also the name of the object's entry in the archive
    AssetType type = AssetType::Text;
    std::vector<std::string> dependencies;  // asset paths the object names (a sprite's texture)
};

std::string SerializeBundleIndex(const std::vector<BundleEntry>& entries);
// Reads an index; false with `error` set (naming `source` and the faulty value) when it is damaged.
bool ParseBundleIndex(const std::string& text, const std::string& source, std::vector<BundleEntry>& out,
                      std::string& error);

}  // namespace engine
