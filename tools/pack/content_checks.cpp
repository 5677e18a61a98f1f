/*
 * Walks the files that an assignment gives to bundles, picks the checks for each by the ending of
 * its name and stops at the first fault. CheckFile reads a file once, requires valid JSON where
 * the name calls for it, then hands the same text to at most one further check. The game
 * configuration and the first scene come afterwards, straight from the rules, whether or not a
 * bundle holds them. The error text grows from the inside out: a helper describes the fault, and
 * CheckContent puts the rules file and the bundle's place in front.
 */
#include "content_checks.h"

#include <algorithm>
#include <cctype>

#include "battle/battle_data_asset.h"
#include "engine/file_layer.h"
#include "engine/scene_description.h"
#include "host_components.h"
#include "json_error.h"
#include "lua_syntax_check.h"
#include "ui/package_reader.h"

namespace pack {
namespace {

// Compared with its case as written, unlike the extensions. CheckUiPackage cuts this many
// characters off the name without testing it, so it may be called only for names that end with it.
constexpr std::string_view kUiPackageSuffix = "_fui";

// The cast to unsigned char matters: std::tolower is undefined for negative values, which the
// bytes of non-ASCII names are where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsLuaSource(const std::string& path) {
    const std::string lower = Lower(path);
    return lower.ends_with(".lua.txt") || lower.ends_with(".lua");
}

// Files the game reads as JSON.
bool IsJson(const std::string& path) {
    const std::string lower = Lower(path);
    for (const char* extension : {".json", ".scene", ".prefab", ".sprite", ".asset"})
        if (lower.ends_with(extension)) return true;
    // Tests `path`, not `lower`: "Main_fui" is read as JSON, while "Main_FUI" matches nothing here
    // and passes CheckFile unread.
    return path.ends_with(kUiPackageSuffix);
}

bool IsScene(const std::string& path) {
    return Lower(path).ends_with(".scene");
}

bool IsNodeTemplate(const std::string& path) {
    return Lower(path).ends_with(".prefab");
}

bool IsDataAsset(const std::string& path) {
    return Lower(path).ends_with(".asset");
}

// A battle record (a data asset whose "class" names one) reads, and its containers hold no duplicate
// id and lists of equal length; the game would only log those at run time.
bool CheckBattleRecord(const std::string& file, const std::string& text, std::string& error) {
    // With exceptions off, a broken text would give a discarded value instead of throwing.
    // CheckFile has already refused such a text with its line and column.
    const auto json = VODAdiv::BattleJson::parse(text, nullptr, false);
    std::string faults;
    // All faults of the record are joined with "; ", so one run shows them together.
    for (const std::string& fault : VODAdiv::CheckBattleData(json))
        faults += (faults.empty() ? "" : "; ") + fault;
    if (faults.empty()) return true;
    error = file + ": " + faults;
    return false;
}

bool Read(const std::string& contentFolder, const std::string& file, std::string& text, std::string& error) {
    return engine::FileLayer::ReadAll(engine::FileLayer::Join(contentFolder, file), text, &error);
}

// A UI package description parses and each of its textures is a file some bundle holds, beside it:
// "Res_Update_fui" names "atlas0.png" as "Res_Update_atlas0.png".
bool CheckUiPackage(const std::string& file, const std::string& text, const Assignment& assignment,
                    std::string& error) {
    ui::PackageDescription description;
    if (!ui::ReadPackageDescription(file, text, description, error)) return false;
    // The folder stays in the path: "ui/Res_Update_fui" becomes "ui/Res_Update", so a texture is
    // looked for in the description's own folder.
    const std::string assetPath = file.substr(0, file.size() - kUiPackageSuffix.size());
    for (const auto& texture : description.textures) {
        const std::string path = assetPath + "_" + texture.file;
        // The lookup is exact, case included, and covers the files of all the rules, so the
        // texture may lie in another bundle than its description.
        if (!assignment.bundleOf.contains(path)) {
            error = file + ": the texture " + Quote(texture.name) + " names " + Quote(path) +
                    ", which no bundle holds";
            return false;
        }
    }
    return true;
}

// An exact comparison: a type that differs from the list only in case counts as unknown.
bool IsHostComponent(const std::string& type) {
    return std::find(kHostComponents.begin(), kHostComponents.end(), type) != kHostComponents.end();
}

std::string KnownComponents() {
    std::string list;
    for (std::string_view name : kHostComponents) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// Goes depth first, a node's own components before its children, and stops at the first unknown
// type. The recursion is as deep as the node tree.
bool CheckNode(const std::string& file, const engine::NodeDescription& node, std::string& error) {
    for (const auto& component : node.components) {
        if (!IsHostComponent(component.type)) {
            error = file + ": node " + Quote(node.name) + ": unknown component type " +
                    Quote(component.type) + " (the host has " + KnownComponents() + ")";
            return false;
        }
    }
    for (const auto& child : node.children)
        if (!CheckNode(file, child, error)) return false;
    return true;
}

// Every component type of a scene or node template is one the host registers.
bool CheckSceneComponents(const std::string& file, const std::string& text, std::string& error) {
    engine::SceneDescription scene;
    if (!engine::ParseScene(text, file, scene, error)) return false;
    for (const auto& node : scene.nodes)
        if (!CheckNode(file, node, error)) return false;
    return true;
}

bool CheckTemplateComponents(const std::string& file, const std::string& text, std::string& error) {
    engine::NodeDescription node;
    return engine::ParseNodeTemplate(text, file, node, error) && CheckNode(file, node, error);
}

// Expects the whole assignment, not just this file's bundle, because a UI package may refer to
// files of other bundles.
bool CheckFile(const std::string& contentFolder, const std::string& file, const Assignment& assignment,
               std::string& error) {
    const bool ui = file.ends_with(kUiPackageSuffix);
    // Files that are neither JSON nor Lua, such as images, pass without being read.
    if (!IsJson(file) && !IsLuaSource(file)) return true;
    std::string text;
    if (!Read(contentFolder, file, text, error)) return false;
    // JsonSyntaxError returns an empty text for valid JSON, so the assignment clears `error` on
    // success and fills it on failure. Running it first gives the later parsers only text that is
    // valid JSON.
    if (IsJson(file) && !(error = JsonSyntaxError(file, text)).empty()) return false;
    if (ui) return CheckUiPackage(file, text, assignment, error);
    // The endings exclude each other, so at most one of these checks applies. A ".json" or
    // ".sprite" file reaches the end with the syntax check as its only one.
    if (IsLuaSource(file)) return CheckLuaSyntax(file, text, error);
    if (IsScene(file)) return CheckSceneComponents(file, text, error);
    if (IsNodeTemplate(file)) return CheckTemplateComponents(file, text, error);
    if (IsDataAsset(file)) return CheckBattleRecord(file, text, error);
    return true;
}

}  // namespace

// A missing first scene or game configuration is left to the reading of the package's inputs.
bool CheckContent(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  std::string& error) {
    // The map is ordered by path, so when several files are at fault the same one is reported on
    // each run.
    for (const auto& [file, bundle] : assignment.bundleOf) {
        if (!CheckFile(contentFolder, file, assignment, error)) {
            // `bundle` is an index into rules.bundles, so the assignment must have been made from
            // these same rules.
            error = rules.rulesPath + ": " + rules.bundles[bundle].where + ": " + error;
            return false;
        }
    }
    // `missing` takes the read error and is then dropped. Reading into `error` instead would leave
    // a message behind although the check goes on.
    std::string text, missing;
    if (Read(contentFolder, rules.gameConfig, text, missing) &&
        !(error = JsonSyntaxError(rules.gameConfig, text)).empty()) {
        error = rules.rulesPath + ": \"app\": the game configuration: " + error;
        return false;
    }
    // Syntax comes before the scene check, so a malformed scene is reported with line and column.
    // A scene that cannot be read skips both.
    if (Read(contentFolder, rules.firstScene, text, missing) &&
        (!(error = JsonSyntaxError(rules.firstScene, text)).empty() ||
         !CheckSceneComponents(rules.firstScene, text, error))) {
        error = rules.rulesPath + ": \"app\": the first scene: " + error;
        return false;
    }
    return true;
}

}  // namespace pack
