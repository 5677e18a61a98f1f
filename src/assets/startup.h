#pragma once
// The asset system's start-up component, carried by the first scene. When it starts it sets the short
// name mapping, keeps its node across scene changes, initialises the registry and activates the built-in
// manifests (Versions::InitializeAsync), logs the paths, with `autoUpdate` fetches and activates the
// server's versions of the same manifests, and raises `onFinished` (in every case, also after a
// failure). Every frame it copies `loggable` into Logger::Loggable. Main thread only.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace Strata {

enum class LoadMode {
    LoadByName = 0,                  // short name = file name with extension
    LoadByNameWithoutExtension = 1,  // short name = file name without extension
    LoadByCustom = 2,                // no mapping set by Startup
};

// Scene files give a LoadMode as its number or its name.
void from_json(const nlohmann::json& j, LoadMode& mode);

class Startup : public engine::Component {
  public:
    std::string downloadURL = "http://127.0.0.1:8080/Bundles/";
    bool autoUpdate = false;
    bool loggable = false;
    std::vector<std::string> keys = {"Scenes", "Prefabs"};
    LoadMode loadMode = LoadMode::LoadByNameWithoutExtension;
    // Receivers of the finished event.
    std::vector<std::function<void()>> onFinished;

    // The short name of `assetPath` under `mode`: only for paths containing one of `keys`.
    static std::string ShortName(std::string_view assetPath, LoadMode mode,
                                 const std::vector<std::string>& keys);

    void Start() override;
    void Update() override;

  private:
    engine::Routine Run();
};

}  // namespace Strata
