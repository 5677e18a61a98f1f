#pragma once
// The installed application package: a folder, or a zip file of the same layout.
//
//   app.json      {"productName": "...", "scenes": ["scenes/Boot.scene", ...],   (first scene first)
//                  "sortingLayers": ["Default", ...], "tags": ["Untagged", ...]}     (optional)
//   scenes/...    built-in scenes (JSON, see docs/scene-format.md)
//   assets/...    the streaming assets
//   resources/... built-in resources: node templates instantiated without the asset system
#include <string>
#include <vector>

namespace engine {

struct AppPackage {
    std::string root;  // the folder or the zip file
    bool isArchive = false;
    std::string productName;
    std::vector<std::string> scenes;         // package-relative files of the built-in scenes, in build order
    std::vector<std::string> sortingLayers;  // back to front
    std::vector<std::string> tags;

    // Opens and checks a package; on failure returns false with an error naming the file.
    static bool Open(const std::string& path, AppPackage& out, std::string& error);
    // Path of a package-relative file, readable through FileLayer.
    std::string PathOf(const std::string& relative) const;
    std::string streamingAssetsPath() const { return PathOf("assets"); }
    // Sets the application's data and streaming-assets folders, the built-in scene list, the built-in
    // resources, the sorting layers and the tags.
    void Install() const;
};

}  // namespace engine
