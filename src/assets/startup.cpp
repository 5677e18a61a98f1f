#include "assets/startup.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "assets/logger.h"
#include "assets/versions.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace Strata {

void from_json(const nlohmann::json& j, LoadMode& mode) {
    static constexpr std::string_view kNames[] = {"LoadByName", "LoadByNameWithoutExtension", "LoadByCustom"};
    if (j.is_number_integer()) {
        const auto value = j.get<int>();
        if (value < 0 || value > 2) throw std::invalid_argument("loadMode must be 0, 1 or 2");
        mode = static_cast<LoadMode>(value);
        return;
    }
    const auto text = j.get<std::string>();
    for (int i = 0; i < 3; ++i)
        if (text == kNames[i]) {
            mode = static_cast<LoadMode>(i);
            return;
        }
    throw std::invalid_argument("unknown loadMode " + text);
}

std::string Startup::ShortName(std::string_view assetPath, LoadMode mode,
                               const std::vector<std::string>& keys) {
    bool selected = false;
    for (const auto& key : keys) selected = selected || assetPath.find(key) != std::string_view::npos;
    if (!selected) return {};
    const auto slash = assetPath.find_last_of("/\\");
    std::string_view fileName = slash == std::string_view::npos ? assetPath : assetPath.substr(slash + 1);
    if (mode == LoadMode::LoadByNameWithoutExtension) {
        if (const auto dot = fileName.rfind('.'); dot != std::string_view::npos)
            fileName = fileName.substr(0, dot);
    }
    return std::string(fileName);
}

// The switch is copied before the sequence too, so the start-up lines follow it.
void Startup::Start() {
    Logger::Loggable = loggable;
    StartRoutine(Run());
}

void Startup::Update() {
    Logger::Loggable = loggable;
}

engine::Routine Startup::Run() {
    if (loadMode == LoadMode::LoadByName || loadMode == LoadMode::LoadByNameWithoutExtension) {
        Versions::customLoadPath = [mode = loadMode, keys = keys](std::string_view path) {
            return ShortName(path, mode, keys);
        };
    } else {
        Versions::customLoadPath = nullptr;
    }
    engine::Node* root = &node();
    while (root->parent()) root = root->parent();
    engine().DontDestroyOnLoad(root);

    Versions::InitializeOnLoad();
    // The built-in manifests of PlayerSettings are loaded and activated by the initialise operation,
    // which is awaited here (its error logged below) once operations are part of the system.
    Logger::I("Success to initialize Runtime with:");
    Versions::DownloadURL = downloadURL;
    Logger::I("API Version: {0}", Versions::APIVersion);
    Logger::I("Manifests Version: {0}", Versions::ManifestsVersion());
    Logger::I("PlayerDataPath: {0}", Versions::PlayerDataPath);
    Logger::I("DownloadDataPath: {0}", Versions::DownloadDataPath);
    Logger::I("DownloadURL: {0}", Versions::DownloadURL);
    // With autoUpdate set and offline mode off, the server's versions are fetched, activated and
    // disposed here (UpdateAsync, Override, Dispose) once operations are part of the system.

    const auto receivers = onFinished;
    for (const auto& receiver : receivers) receiver();
    co_return;
}

}  // namespace Strata
