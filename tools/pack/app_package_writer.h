#pragma once
// The application package of a build, in the layout of engine::AppPackage:
//
//   app.json                      {"productName": ..., "scenes": ["scenes/<first scene>"]}
//   scenes/<first scene>          the first scene
//   assets/gameconfig.json        the game configuration
//   assets/PlayerSettings.json    the built-in bundles and the manifest to load
//   assets/Bundles/...            the built-in bundles, the manifest and its version file
//   assets/<path>                 the rules' streaming assets (app.streamingAssets)
#include <string>
#include <utility>
#include <vector>

#include "build_rules.h"

namespace pack {

// The files of the content folder that the package takes as they are.
struct AppInputs {
    std::string sceneFile;  // file name under scenes/
    std::string scene;
    std::string gameConfig;
    std::vector<std::pair<std::string, std::string>> streamingAssets;  // path under assets/, bytes
    std::string publicKey;  // hex of the key that signs the content; empty for unsigned content
    std::vector<std::pair<std::string, std::string>> resources;  // path under resources/, bytes
};

// Reads and checks the first scene, the game configuration and the streaming assets (a picture must
// decode). False with `error` naming the rules file and the file when one is missing or not valid.
bool ReadAppInputs(const BuildRules& rules, const std::string& contentFolder, AppInputs& out,
                   std::string& error);

// Writes the package folder `appFolder`, taking bundle and manifest files from `serverFolder`.
bool WriteAppPackage(const BuildRules& rules, const AppInputs& inputs, const std::string& serverFolder,
                     const std::string& appFolder, std::string& error);

}  // namespace pack
