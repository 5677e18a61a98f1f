/*
 * Completes short asset paths and tests whether files exist for them. ParamToAssetPath is the
 * common step: the existence test, the error text and the list of missing paths all go through it,
 * so they agree on one spelling. CheckResPath walks the events, logs through FindResPath and
 * collects what ResExists rejects.
 */
#include "battle/skill_edit_helper.h"

#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace host {
namespace {

// `from` must not be empty, or the search would never advance. It resumes behind the inserted
// text, so matches formed by a replacement are left for another pass.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> SkillEditHelper::CheckResPath(const VODAdiv::SO_SkillInfo& skillInfoSO,
                                                       const std::string& projectFolder) {
    std::vector<std::string> missing;
    auto check = [&](const std::string& path) {
        // An empty path would otherwise be completed to "Assets/ResSource/.prefab" and reported as
        // missing.
        if (path.empty()) return;
        // Called for its log entry; the returned path is the unchanged input, hence the separate
        // test below.
        FindResPath(path, projectFolder);
        if (!ResExists(path, projectFolder)) missing.push_back(ParamToAssetPath(path));
    };
    for (const auto& damage : skillInfoSO._damageEvents) check(damage._hitEffectPath);
    for (const auto& projectile : skillInfoSO._projectileEvents) {
        check(projectile._boomEffectPath);
        check(projectile._projectilePath);
    }
    for (const auto& effect : skillInfoSO._effectEvents) check(effect._effectPath);
    return missing;
}

std::string SkillEditHelper::FindResPath(const std::string& filePath, const std::string& projectFolder) {
    if (!ResExists(filePath, projectFolder))
        engine::EngineLog::Error(std::string(kMissingFile) + ParamToAssetPath(filePath));
    return filePath;
}

bool SkillEditHelper::ResExists(const std::string& filePath, const std::string& projectFolder) {
    const std::string assetPath = ParamToAssetPath(filePath);
    return engine::FileLayer::Exists(
        projectFolder.empty() ? assetPath : engine::FileLayer::Join(projectFolder, assetPath));
}

std::string SkillEditHelper::ParamToAssetPath(const std::string& path) {
    std::string full = path;
    // Both tests search the whole string, so completing an already full path changes nothing.
    if (full.find(kResSource) == std::string::npos) full = std::string(kResSource) + full;
    if (full.find(kPrefabSuffix) == std::string::npos) full += kPrefabSuffix;
    return full;
}

std::string SkillEditHelper::ParamToResourcePath(const std::string& path) {
    std::string shortPath = path;
    ReplaceAll(shortPath, kResSource, "");
    ReplaceAll(shortPath, kPrefabSuffix, "");
    return shortPath;
}

std::string SkillEditHelper::NormalizePathFormat(const std::string& path) {
    std::string normal = path;
    // Backslashes go first so that a mixed pair such as "\/" also collapses. One pass turns
    // "a///b" into "a//b", hence the loop.
    ReplaceAll(normal, "\\", "/");
    while (normal.find("//") != std::string::npos) ReplaceAll(normal, "//", "/");
    return normal;
}

}  // namespace host
