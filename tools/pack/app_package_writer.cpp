/*
 * Gathers and checks the files an application package is made from, then lays the package out on
 * disk. ReadAppInputs loads them into memory and fills its output only when its checks have
 * passed, so a missing file or a broken picture shows up before WriteAppPackage puts anything in
 * the folder. WriteAppPackage works from those bytes, except for the built-in bundles and the
 * manifest files, which it copies from the server folder and which must therefore exist there by
 * then.
 */
#include "app_package_writer.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "assets/manifest.h"
#include "assets/player_settings.h"
#include "bundle_build.h"
#include "engine/bundle_objects.h"
#include "engine/file_layer.h"
#include "engine/image.h"
#include "engine/scene_description.h"
#include "engine/scene_manager.h"
#include "file_output.h"

namespace pack {
namespace {

std::string Join(const std::string& a, const std::string& b) {
    return engine::FileLayer::Join(a, b);
}

bool ReadInput(const BuildRules& rules, const std::string& contentFolder, const std::string& file,
               std::string& out, std::string& error) {
    if (engine::FileLayer::ReadAll(Join(contentFolder, file), out)) return true;
    error = rules.rulesPath + ": \"app\": missing file " + Quote(file);
    return false;
}

// The game shows the pictures among the streaming assets ("LocalRes/..." addresses), so they must decode.
bool ReadStreamingAsset(const BuildRules& rules, const std::string& contentFolder,
                        const StreamingAsset& asset, std::string& bytes, std::string& error) {
    const std::string where = rules.rulesPath + ": app.streamingAssets " + Quote(asset.path) + ": ";
    if (!engine::FileLayer::ReadAll(Join(contentFolder, asset.file), bytes)) {
        error = where + "missing file " + Quote(asset.file);
        return false;
    }
    engine::Image image;
    std::string why;
    // The type goes by the path in the package, not by the source file's name. The decoded image
    // is dropped; the package takes the original bytes.
    if (TypeOfFile(asset.path) == engine::AssetType::Texture && !engine::DecodeImage(bytes, image, why)) {
        error = where + asset.file + ": " + why;
        return false;
    }
    return true;
}

// The built-in resources: every file of the folder, in name order, each checked as the object its
// extension makes it (a node template must parse).
bool ReadResources(const BuildRules& rules, const std::string& contentFolder,
                   std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
    namespace fs = std::filesystem;
    const std::string where = rules.rulesPath + ": app.resources " + Quote(rules.resources) + ": ";
    const fs::path root = fs::path(contentFolder) / rules.resources;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = where + "missing folder";
        return false;
    }
    std::vector<std::string> files;
    // The error_code overloads report instead of throwing: a failure to open the folder or to
    // advance ends the loop and is turned into a message after it.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(root).generic_string());
    if (ec) {
        error = where + ec.message();
        return false;
    }
    // Directory order depends on the file system; sorting makes the same folder give the same
    // list. The comparison is by byte, so "B.png" comes before "a.png".
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // Binds to the new entry itself, so the bytes are read straight into the list. The
        // references hold only until the next emplace_back.
        auto& [path, bytes] = out.emplace_back(file, std::string());
        std::string why;
        if (!engine::FileLayer::ReadAll((root / file).string(), bytes, &why) ||
            !engine::DecodeAsset(file, TypeOfFile(file), bytes, why)) {
            error = where + why;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadAppInputs(const BuildRules& rules, const std::string& contentFolder, AppInputs& out,
                   std::string& error) {
    AppInputs in;
    // Folders of the content path are dropped: "levels/start.scene" is packed as
    // "scenes/start.scene".
    in.sceneFile = std::filesystem::path(rules.firstScene).filename().string();
    if (!in.sceneFile.ends_with(engine::kSceneExtension)) {
        error = rules.rulesPath + ": \"app\": the first scene " + Quote(rules.firstScene) +
                " is not a .scene file";
        return false;
    }
    if (!ReadInput(rules, contentFolder, rules.firstScene, in.scene, error) ||
        !ReadInput(rules, contentFolder, rules.gameConfig, in.gameConfig, error))
        return false;
    engine::SceneDescription scene;
    std::string why;
    // Parsed only as a check; the package gets the text as it was read.
    if (!engine::ParseScene(in.scene, rules.firstScene, scene, why)) {
        error = rules.rulesPath + ": \"app\": " + why;
        return false;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which is tested
    // next.
    const auto config = nlohmann::json::parse(in.gameConfig, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        error = rules.rulesPath + ": \"app\": " + rules.gameConfig + " is not a JSON object";
        return false;
    }
    for (const StreamingAsset& asset : rules.streamingAssets) {
        auto& [path, bytes] = in.streamingAssets.emplace_back(asset.path, std::string());
        if (!ReadStreamingAsset(rules, contentFolder, asset, bytes, error)) return false;
    }
    if (!rules.resources.empty() && !ReadResources(rules, contentFolder, in.resources, error)) return false;
    // Replaces the whole struct, `publicKey` included, which nothing here sets. A signing key must
    // be filled in after this call or it is lost.
    out = std::move(in);
    return true;
}

// Stops at the first file that fails and does not remove those already written, so on false the
// folder may hold part of a package.
bool WriteAppPackage(const BuildRules& rules, const AppInputs& inputs, const std::string& serverFolder,
                     const std::string& appFolder, std::string& error) {
    // The inner one-element list becomes a JSON array, so "scenes" is written as
    // ["scenes/start.scene"] and not as a plain string.
    nlohmann::ordered_json app = {{"productName", rules.productName},
                                  {"scenes", {"scenes/" + inputs.sceneFile}}};
    if (!rules.sortingLayers.empty()) app["sortingLayers"] = rules.sortingLayers;
    if (!rules.tags.empty()) app["tags"] = rules.tags;
    if (!WriteFileBytes(Join(appFolder, "app.json"), app.dump(2) + "\n", error) ||
        !WriteFileBytes(Join(appFolder, "scenes/" + inputs.sceneFile), inputs.scene, error) ||
        !WriteFileBytes(Join(appFolder, "assets/gameconfig.json"), inputs.gameConfig, error))
        return false;
    for (const auto& [path, bytes] : inputs.streamingAssets)
        if (!WriteFileBytes(Join(appFolder, "assets/" + path), bytes, error)) return false;
    for (const auto& [path, bytes] : inputs.resources)
        if (!WriteFileBytes(Join(appFolder, "resources/" + path), bytes, error)) return false;
    const std::string bundles = Join(appFolder, "assets/Bundles");
    Strata::PlayerSettings settings;
    settings.manifests = {rules.manifest};
    settings.publicKey = inputs.publicKey;
    settings.parallelDownloads = rules.parallelDownloads;
    for (const BundleRule& b : rules.bundles) {
        // Other bundles are neither copied nor listed in the settings; they stay in the server
        // folder only.
        if (!b.builtin) continue;
        settings.assets.push_back(b.name);
        if (!CopyFileTo(Join(serverFolder, b.name), Join(bundles, b.name), error)) return false;
    }
    for (const std::string& file : {rules.manifest, Strata::Manifest::GetVersionFile(rules.manifest)})
        if (!CopyFileTo(Join(serverFolder, file), Join(bundles, file), error)) return false;
    // Written last, after the bundles it lists and the manifest have been copied. Save returns its
    // error text, and an empty one means success.
    error = settings.Save(Join(appFolder, std::string("assets/") + Strata::PlayerSettings::kFileName));
    return error.empty();
}

}  // namespace pack
