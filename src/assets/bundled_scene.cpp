/*
 * Loads a scene whose description lies in an asset bundle. Create() picks this class for paths
 * known to a manifest; OnLoad() then starts the dependency set, and OnUpdate() waits for it, reads
 * the description and starts the engine's scene load. From there the inherited UpdateLoading()
 * follows `operation`.
 */
#include "assets/bundled_scene.h"

#include "assets/versions.h"

namespace Strata {

std::shared_ptr<Scene> BundledScene::Create(const std::string& path, bool additive) {
    if (!Versions::GetAsset(path)) return Scene::Create(path, additive);
    auto scene = std::make_shared<BundledScene>();
    scene->pathOrURL = path;
    scene->loadSceneMode = additive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single;
    return scene;
}

void BundledScene::OnLoad() {
    Prepare();
    dependencies = std::make_shared<Dependencies>();
    dependencies->pathOrURL = pathOrURL;
    dependencies->mustCompleteOnNextFrame = mustCompleteOnNextFrame;
    dependencies->Load();
    status = LoadableStatus::DependentLoading;
}

void BundledScene::OnUpdate() {
    if (status == LoadableStatus::DependentLoading)
        UpdateDependentLoading();
    else if (status == LoadableStatus::Loading)
        UpdateLoading();
}

void BundledScene::UpdateDependentLoading() {
    if (!dependencies) return Finish("dependencies == null");
    // The bundles count for the first half of the progress: at 0.5 of their load the scene shows
    // 0.25.
    progress = dependencies->progress * 0.5f;
    if (!dependencies->isDone()) return;
    const auto bundle = dependencies->assetBundle();
    if (!bundle) return Finish("assetBundle == null");
    std::string error;
    // This load is synchronous; only building the scene from its text runs asynchronously.
    const auto description = bundle->LoadAsset<engine::SceneAsset>(pathOrURL, &error);
    if (!description) return Finish(error);
    operation = engine::SceneManager::LoadSceneFromTextAsync(pathOrURL, description->text(), loadSceneMode);
    status = LoadableStatus::Loading;
}

void BundledScene::OnUnload() {
    // The base class goes first, while the bundles are still held by the dependency set.
    Scene::OnUnload();
    if (dependencies) dependencies->Unload();
    dependencies.reset();
}

}  // namespace Strata
