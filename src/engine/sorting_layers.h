#pragma once
// Application settings that content refers to by name: the sorting layers (back to front) and the tags.
// They come from the package's app.json ("sortingLayers", "tags"); "Default" and "Untagged" always exist,
// first. Process-wide, main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
  public:
    // A sorting layer's id is its position in the list: "Default" is 0, later layers draw on top.
    static void SetLayers(const std::vector<std::string>& names);
    static const std::vector<std::string>& layers();
    // -1 for a name that is not a sorting layer.
    static int NameToID(std::string_view name);
    // Empty for an unknown id.
    static std::string IDToName(int id);
    static bool IsValid(int id);
};

class Tags {
  public:
    static void SetTags(const std::vector<std::string>& names);
    static const std::vector<std::string>& tags();
    static bool Exists(std::string_view tag);
};

// The integer that names an animation parameter or state (32-bit FNV-1a of the UTF-8 bytes): equal names
// give equal numbers in every run and on every platform.
int32_t StringToHash(std::string_view name);

}  // namespace engine
