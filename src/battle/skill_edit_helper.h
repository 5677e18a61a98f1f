#pragma once
// Checks of the asset paths in skill timelines, for the content team (in test scenes, and through
// `gamehost-pack check-skills CONTENT`). Paths of the records may be short ("Hero/1001") or full
// ("Assets/ResSource/Hero/1001.prefab"); files are looked for relative to a project folder (the content
// folder; empty: the working directory). The checks only log; the records stay as they are.
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_records.h"

namespace host {

class SkillEditHelper {
  public:
    static constexpr std::string_view kResSource = "Assets/ResSource/";
    static constexpr std::string_view kPrefabSuffix = ".prefab";
    static constexpr std::string_view kMissingFile = "查不到 资源文件，fileName = ";

    // FindResPath on every path of the timeline: each damage event's hit effect, each projectile's boom
    // effect and projectile, each effect event's effect (empty paths skipped). Returns the completed
    // paths that no file holds, in that order.
    static std::vector<std::string> CheckResPath(const VODAdiv::SO_SkillInfo& skillInfoSO,
                                                 const std::string& projectFolder = {});
    // Completes the path with ParamToAssetPath; when no file is there, logs the error
    // "查不到 资源文件，fileName = " + the completed path. Returns `filePath` unchanged.
    static std::string FindResPath(const std::string& filePath, const std::string& projectFolder = {});
    // True when the completed path names a file under the project folder.
    static bool ResExists(const std::string& filePath, const std::string& projectFolder = {});

    // Prefixes "Assets/ResSource/" unless the path contains it, then appends ".prefab" unless it
    // contains that: Hero/1001 becomes Assets/ResSource/Hero/1001.prefab.
    static std::string ParamToAssetPath(const std::string& path);
    // Removes "Assets/ResSource/" and ".prefab" wherever they occur.
    static std::string ParamToResourcePath(const std::string& path);
    // Every backslash becomes "/", then "//" becomes "/" until none is left ("a///b" gives "a/b").
    static std::string NormalizePathFormat(const std::string& path);
};

}  // namespace host
