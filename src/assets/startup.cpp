/*
 * Runs the start-up sequence as a coroutine beside a small per-frame update. Start launches Run,
 * which installs the name mapping, awaits the initialisation and then the optional update, and
 * calls the receivers last. A step that ends as failed is logged and the sequence goes on.
 */
#include "assets/startup.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "assets/initialize_versions.h"
#include "assets/logger.h"
#include "assets/update_versions.h"
#include "assets/updater.h"
#include "assets/versions.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace Strata {

void from_json(const nlohmann::json& j, LoadMode& mode) {
    // The order must match the enum, since the index becomes the mode: "LoadByCustom" at index 2
    // gives 2.
    static constexpr std::string_view kNames[] = {"LoadByName", "LoadByNameWithoutExtension", "LoadByCustom"};
    if (j.is_number_integer()) {
        const auto value = j.get<int>();
        if (value < 0 || value > 2) throw std::invalid_argument("loadMode must be 0, 1 or 2");
        mode = static_cast<LoadMode>(value);
        return;
    }
    // A value that is neither an integer nor a string, such as 1.5, makes get throw the library's
    // type error.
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
    // A case-sensitive substring test on the whole path; with no keys nothing is selected. With
    // the key "Prefabs", "Assets/Prefabs/Hero.prefab" gives "Hero.prefab", or "Hero" without
    // extension.
    for (const auto& key : keys) selected = selected || assetPath.find(key) != std::string_view::npos;
    if (!selected) return {};
    const auto slash = assetPath.find_last_of("/\\");
    std::string_view fileName = slash == std::string_view::npos ? assetPath : assetPath.substr(slash + 1);
    if (mode == LoadMode::LoadByNameWithoutExtension) {
        // Only the last dot counts, so "Hero.v2.prefab" becomes "Hero.v2". The folders are already
        // cut off, so a dot in their names does no harm.
        if (const auto dot = fileName.rfind('.'); dot != std::string_view::npos)
            fileName = fileName.substr(0, dot);
    }
    return std::string(fileName);
}

// The switch is copied before the sequence too, so the start-up lines follow it.
void Startup::Start() {
    Logger::Loggable = loggable;
    Updater::EnsureCreated(engine());  // the asset system's frame driver runs from now on
    StartRoutine(Run());
}

void Startup::Update() {
    Logger::Loggable = loggable;
}

engine::Routine Startup::Run() {
    if (loadMode == LoadMode::LoadByName || loadMode == LoadMode::LoadByNameWithoutExtension) {
        // Captures copies, so the mapping does not depend on this component's lifetime and later
        // changes to its fields do not reach it.
        Versions::customLoadPath = [mode = loadMode, keys = keys](std::string_view path) {
            return ShortName(path, mode, keys);
        };
    } else {
        Versions::customLoadPath = nullptr;
    }
    // The topmost node is the one kept, so everything above and beside this node survives scene
    // changes with it.
    engine::Node* root = &node();
    while (root->parent()) root = root->parent();
    engine().DontDestroyOnLoad(root);

    const auto initialize = Versions::InitializeAsync();
    co_await initialize;
    if (initialize->status == OperationStatus::Failed)
        Logger::E("Failed to initialize Runtime with error: {0}", initialize->error);
    else
        Logger::I("Success to initialize Runtime with:");
    Versions::DownloadURL = downloadURL;
    Logger::I("API Version: {0}", Versions::APIVersion);
    Logger::I("Manifests Version: {0}", Versions::ManifestsVersion());
    Logger::I("PlayerDataPath: {0}", Versions::PlayerDataPath);
    Logger::I("DownloadDataPath: {0}", Versions::DownloadDataPath);
    Logger::I("DownloadURL: {0}", Versions::DownloadURL);
    if (autoUpdate && !Versions::OfflineMode) {
        const auto update = Versions::UpdateAsync(Versions::PlayerManifests());
        co_await update;
        // Called even when the fetch failed. Either failure leads to the error line, which prefers
        // the update's own error.
        const std::string overrideError = update->Override();
        if (update->status == OperationStatus::Failed || !overrideError.empty())
            Logger::E("Failed to initialize Runtime with error: {0}",
                      update->error.empty() ? overrideError : update->error);
        else
            Logger::I("Success to update versions with version: {0}", Versions::ManifestsVersion());
        update->Dispose();
    }

    // A copy, so a receiver may change `onFinished` during the loop; one added then is not called
    // in this pass.
    const auto receivers = onFinished;
    for (const auto& receiver : receivers) receiver();
}

}  // namespace Strata
