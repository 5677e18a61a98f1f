/*
 * Loads and unloads scenes around one shared state: the main scene, the one requested last and an
 * idle list. LoadAsync() creates a scene, makes it current and starts it, and OnUpdate() follows
 * the engine's operation until it finishes. Additive scenes are listed on the main scene, whose
 * unloading releases them. Unused scenes wait on the idle list for UpdateScenes().
 */
#include "assets/scene.h"

#include <algorithm>
#include <filesystem>

#include "assets/logger.h"
#include "assets/scene_object.h"
#include "assets/sliced_walk.h"
#include "assets/versions.h"

namespace Strata {
namespace {

struct SceneState {
    std::shared_ptr<Scene> main;
    std::shared_ptr<Scene> current;
    std::vector<std::shared_ptr<Scene>> idle;
};

SceneState& State() {
    static SceneState state;
    return state;
}

// Progress at which a load whose activation is held back counts as finished.
constexpr float kActivationPoint = 0.9f;

}  // namespace

const std::shared_ptr<Scene>& Scene::main() {
    return State().main;
}

const std::shared_ptr<Scene>& Scene::current() {
    return State().current;
}

std::shared_ptr<Scene> Scene::LoadAsync(const std::string& assetPath, Callback completed, bool additive,
                                        std::string* error) {
    std::string createError;
    auto scene = assetPath.empty() ? nullptr : Versions::CreateScene(assetPath, additive, &createError);
    // Returns before `current` changes, so UpdateScenes() goes on following the previous scene.
    if (!scene) {
        if (createError.empty()) createError = "Argument error: assetPath";
        Logger::E("{0}", createError);
        if (error) *error = createError;
        return nullptr;
    }
    if (completed) scene->completed.push_back(std::move(completed));
    State().current = scene;
    scene->Load();
    return scene;
}

std::shared_ptr<Scene> Scene::LoadAdditiveAsync(const std::string& assetPath, Callback completed,
                                                std::string* error) {
    return LoadAsync(assetPath, std::move(completed), true, error);
}

std::shared_ptr<Scene> Scene::Create(const std::string& path, bool additive) {
    auto scene = std::make_shared<Scene>();
    scene->pathOrURL = path;
    scene->loadSceneMode = additive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single;
    return scene;
}

void Scene::Prepare() {
    // The file name without folder and extension: "Levels/Harbor.unity" gives "Harbor".
    sceneName = std::filesystem::path(pathOrURL).stem().string();
    auto& state = State();
    const auto self = std::static_pointer_cast<Scene>(shared_from_this());
    if (loadSceneMode == engine::LoadSceneMode::Single) {
        // A failed scene gave its reference back when it completed.
        if (state.main && state.main != self && state.main->error.empty()) state.main->Release();
        state.main = self;
    } else if (state.main) {
        // Without a main scene the additive one is listed nowhere, so no other scene's unloading
        // releases it.
        state.main->additives.push_back(self);
    }
}

void Scene::OnLoad() {
    Prepare();
    operation = engine::SceneManager::LoadSceneAsync(sceneName, loadSceneMode);
}

void Scene::OnUpdate() {
    if (status != LoadableStatus::Loading) return;
    UpdateLoading();
    // Also called in the frame in which UpdateLoading() finishes the scene.
    if (updated) updated(*this);
}

void Scene::UpdateLoading() {
    if (!operation) return Finish("operation == null");
    // The engine's progress fills the upper half of the range: 0 gives 0.5, 0.5 gives 0.75 and 1
    // gives 1.
    progress = operation->progress() * 0.5f + 0.5f;
    if (operation->isDone()) return Finish(operation->error());
    // The scene may thus be finished while its operation is not, which is why OnUnload() asks the
    // operation again.
    if (!operation->allowSceneActivation && operation->progress() >= kActivationPoint) Finish();
}

void Scene::OnComplete() {
    if (onSceneLoaded) onSceneLoaded(*this);
    const auto callbacks = std::move(completed);
    completed.clear();
    for (const auto& callback : callbacks) callback(*this);
}

void Scene::OnUnused() {
    State().idle.push_back(std::static_pointer_cast<Scene>(shared_from_this()));
}

void Scene::OnUnload() {
    auto& state = State();
    // Keeps the scene alive while the list and `main` below let go of it.
    const auto self = std::static_pointer_cast<Scene>(shared_from_this());
    // A failed scene or scene object gave its reference back when it completed.
    for (const auto& object : std::vector(objects))
        if (object->error.empty()) object->Release();
    objects.clear();
    if (loadSceneMode == engine::LoadSceneMode::Additive) {
        // If another main scene has taken over meanwhile, its list does not hold this scene and
        // the erase changes nothing.
        if (state.main) std::erase(state.main->additives, self);
        // Only a scene that the engine has fully loaded is handed back to it.
        if (error.empty() && operation && operation->isDone() && operation->scene().IsValid())
            engine::SceneManager::UnloadScene(operation->scene());
    } else {
        // Walks a copy, so a release that changes `additives` cannot upset the loop.
        for (const auto& additive : std::vector(additives))
            if (additive->error.empty()) additive->Release();
        additives.clear();
    }
    // A scene that was already replaced as main must not clear its successor.
    if (state.main == self) state.main.reset();
    if (onSceneUnloaded) onSceneUnloaded(*this);
}

void Scene::UpdateScenes() {
    auto& state = State();
    // Nothing idle is unloaded while the current scene is still loading.
    if (!state.current || !state.current->isDone()) return;
    WalkSliced(state.idle, [](const std::shared_ptr<Scene>& scene) {
        if (!scene->isDone()) return false;
        // A scene taken again while idle is kept loaded and merely leaves the list.
        if (scene->reference.unused()) scene->Unload();
        return true;
    });
}

void Scene::ClearScenes() {
    State() = SceneState();
}

}  // namespace Strata
