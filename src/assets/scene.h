#pragma once
// Engine scenes as loadables, single or additive. A scene whose path an active manifest lists is a
// BundledScene (loaded from its bundle); any other path loads a Scene from the application's scene list.
//
//   Scene::LoadAsync("Assets/Scenes/ScLogin.scene", [](Scene& s) { ... });  // single, asynchronous
//
// Reference counts and ownership (main thread only): every LoadAsync creates a new scene (no cache) and
// takes one reference, which the system owns, not the caller: the next single scene releases the
// previous `main` one when it starts loading, and a single scene releases its additive scenes when it is
// unloaded. Released scenes wait on the idle list and are unloaded only once the `current` scene (the
// one requested last) has finished loading, so the old scene stays until the new one is there. A scene
// releases the scene objects it owns when it is unloaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/loadable.h"
#include "engine/scene_manager.h"

namespace Strata {

class SceneObject;

class Scene : public Loadable {
  public:
    using Callback = std::function<void(Scene&)>;

    std::vector<std::shared_ptr<Scene>> additives;  // loaded on top of this one
    std::vector<std::shared_ptr<SceneObject>> objects;
    std::vector<Callback> completed;  // called once when the load completes, then dropped
    std::string sceneName;            // file name of the path without extension
    Callback updated;                 // every loading frame (scenes of the scene list)
    std::shared_ptr<engine::SceneLoad> operation;
    engine::LoadSceneMode loadSceneMode = engine::LoadSceneMode::Single;

    static inline Callback onSceneUnloaded;
    static inline Callback onSceneLoaded;
    // The current single scene, and the scene requested last.
    static const std::shared_ptr<Scene>& main();
    static const std::shared_ptr<Scene>& current();

    // Creates the scene (Versions::CreateScene: short names resolved) and starts loading it. Null with
    // `error` naming "assetPath" when the path is empty.
    static std::shared_ptr<Scene> LoadAsync(const std::string& assetPath, Callback completed = {},
                                            bool additive = false, std::string* error = nullptr);
    static std::shared_ptr<Scene> LoadAdditiveAsync(const std::string& assetPath, Callback completed = {},
                                                    std::string* error = nullptr);
    // A scene of the application's scene list for `path` (not loaded yet).
    static std::shared_ptr<Scene> Create(const std::string& path, bool additive);

    // Idle step: once the current scene is done, unloads the idle scenes that are done, within the time
    // slice.
    static void UpdateScenes();
    // Forgets `main`, `current` and the idle list without unloading (tests).
    static void ClearScenes();

    std::string_view typeName() const override { return "Scene"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;
    void OnComplete() override;
    void OnUnused() override;

    // Names the scene and takes its place: a single scene becomes `main`, an additive one joins it.
    void Prepare();
    // The engine's scene load in `Loading`: finishes once it is done or held back at 0.9.
    void UpdateLoading();
};

}  // namespace Strata
