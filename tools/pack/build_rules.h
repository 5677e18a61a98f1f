#pragma once
// The build rules of a content folder: its "build.json" (docs/content-build.md).
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

inline constexpr const char* kRulesFile = "build.json";

struct BundleRule {
    std::string name;                // bundle file name, relative to the bundle folder
    std::vector<std::string> files;  // file names and patterns, relative to the content folder
    bool builtin = false;            // shipped inside the application
    std::string where;               // the rule as messages name it: bundles[1] "ui"
};

// A file of the content folder that the application package carries in its streaming assets.
struct StreamingAsset {
    std::string path;  // path under the package's streaming assets ("assets/")
    std::string file;  // relative to the content folder
};

struct GroupRule {
    std::string name;
    std::vector<std::string> bundles;
};

struct BuildRules {
    std::string rulesPath;  // the build.json read, for messages
    std::string manifest;
    std::int32_t version = 0;
    std::string appVersion;
    bool writePack = false;
    std::string platform = "Android";
    std::vector<BundleRule> bundles;
    std::vector<GroupRule> groups;
    std::string productName;
    std::string firstScene;                       // relative to the content folder
    std::string gameConfig = "gameconfig.json";   // relative to the content folder
    std::vector<StreamingAsset> streamingAssets;  // in the rules' order
    std::vector<std::string> sortingLayers;       // into app.json, back to front
    std::vector<std::string> tags;                // into app.json
    std::string resources;      // content folder copied to the package's resources/; empty: none
    int parallelDownloads = 1;  // files an update fetches at once (PlayerSettings)
};

// Reads and checks `{folder}/build.json`. False with `error` naming the file and the rule at fault.
bool ReadBuildRules(const std::string& folder, BuildRules& out, std::string& error);

// True when `text` can stand in a manifest field: no "," and no line break.
bool IsManifestField(const std::string& text);
// A file or folder name without "/", "\\", "," or line breaks, and not "." or "..".
bool IsPlainName(const std::string& name);
// `text` quoted as a JSON string, so line breaks and quotes show in messages.
std::string Quote(const std::string& text);

}  // namespace pack
