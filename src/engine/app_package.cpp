/*
 * Reads an application package's manifest and hands its contents to the engine. Open accepts a
 * folder or an archive file, and the rest of the code reaches both through PathOf, so it does not
 * care which one it has. Install then pushes the paths and lists into the engine's global
 * settings, and needs a package that Open has filled.
 */
#include "engine/app_package.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/file_layer.h"
#include "engine/resources.h"
#include "engine/scene_manager.h"
#include "engine/sorting_layers.h"

namespace engine {

bool AppPackage::Open(const std::string& path, AppPackage& out, std::string& error) {
    namespace fs = std::filesystem;
    // With an error code the file system checks return false instead of throwing, so an unreadable
    // path ends in the error below.
    std::error_code ec;
    // Everything is collected here and moved to `out` at the very end, so a failed Open leaves the
    // caller's package as it was.
    AppPackage p;
    if (fs::is_directory(path, ec)) {
        // Normalizing "pkg/../game/" keeps the final slash, which the loop strips; the size check
        // preserves a bare "/".
        p.root = fs::absolute(path, ec).lexically_normal().string();
        while (p.root.size() > 1 && p.root.back() == '/') p.root.pop_back();
    } else if (fs::is_regular_file(path, ec)) {
        p.root = fs::absolute(path, ec).lexically_normal().string();
        p.isArchive = true;
    } else {
        error = path + ": no such application package";
        return false;
    }
    const std::string manifestPath = p.PathOf("app.json");
    std::string text;
    if (!FileLayer::ReadAll(manifestPath, text, &error)) return false;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = manifestPath + ": invalid JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    } catch (const nlohmann::json::exception& e) {
        // Out-of-range numbers (1e400) and the like: a format error too, never an abort.
        error = manifestPath + ": invalid JSON: " + e.what();
        return false;
    }
    // The order of the tests matters: looking up a key by name in a value that is not an object
    // would throw.
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        error = manifestPath + ": needs a non-empty \"scenes\" array";
        return false;
    }
    // Only the type is checked; whether a scene file exists is not looked up here.
    for (const auto& s : j["scenes"]) {
        if (!s.is_string()) {
            error = manifestPath + ": \"scenes\" holds a value that is not a string";
            return false;
        }
        p.scenes.push_back(s.get<std::string>());
    }
    for (const char* key : {"sortingLayers", "tags"}) {
        const auto it = j.find(key);
        // Both lists are optional and stay empty when absent. An empty array passes too, but null
        // is an error.
        if (it == j.end()) continue;
        auto& into = std::string_view(key) == "tags" ? p.tags : p.sortingLayers;
        if (!it->is_array() ||
            !std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_string(); })) {
            error = manifestPath + ": \"" + key + "\" must be an array of strings";
            return false;
        }
        for (const auto& v : *it) into.push_back(v.get<std::string>());
    }
    if (const auto name = j.find("productName"); name != j.end()) {
        if (!name->is_string()) {
            error = manifestPath + ": \"productName\" is not a string";
            return false;
        }
        p.productName = name->get<std::string>();
    } else {
        p.productName = "gamehost";
    }
    out = std::move(p);
    return true;
}

// The archive form joins the zip's own path and the entry name with the separator FileLayer
// defines. Open relies on this for the manifest, so root and isArchive must be set before the
// first call.
std::string AppPackage::PathOf(const std::string& relative) const {
    return isArchive ? root + std::string(FileLayer::kArchiveSeparator) + relative
                     : FileLayer::Join(root, relative);
}

void AppPackage::Install() const {
    Application::SetDataPath(root);
    Application::SetStreamingAssetsPath(streamingAssetsPath());
    std::vector<std::string> files;
    // Keeps the manifest's order, which makes its first scene the first build scene.
    for (const auto& s : scenes) files.push_back(PathOf(s));
    SceneManager::SetBuildScenes(files);
    Resources::SetRoot(PathOf("resources"));
    SortingLayer::SetLayers(sortingLayers);
    Tags::SetTags(tags);
}

}  // namespace engine
