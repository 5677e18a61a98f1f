/*
 * Takes an object from its template to a live instance and back. LoadAsync starts the preload,
 * OnUpdate polls it and builds the instance, and OnUnload takes everything apart. Settings that
 * arrive before the instance exists are kept in fields for OnUpdate to apply; later ones act on
 * the instance at once. Unused objects pass through one shared idle list, which UpdateSceneObjects
 * drains.
 */
#include "assets/scene_object.h"

#include <algorithm>

#include "assets/logger.h"
#include "assets/scene.h"
#include "assets/scene_object_action.h"
#include "assets/sliced_walk.h"
#include "engine/engine.h"

namespace Strata {
namespace {

// Strong pointers, so an object that its scene or parent has already dropped lives on until it is
// unloaded.
std::vector<std::shared_ptr<SceneObject>>& IdleObjects() {
    static std::vector<std::shared_ptr<SceneObject>> idle;
    return idle;
}

}  // namespace

std::shared_ptr<SceneObject> SceneObject::LoadAsync(const std::string& assetPath, Callback completed,
                                                    std::string* error) {
    if (assetPath.empty()) {
        Logger::E("Argument error: assetPath");
        if (error) *error = "Argument error: assetPath";
        return nullptr;
    }
    auto object = std::make_shared<SceneObject>();
    object->pathOrURL = assetPath;
    object->completed = std::move(completed);
    object->Load();
    return object;
}

void SceneObject::OnLoad() {
    asset = assets.Preload(pathOrURL, engine::AssetType::NodeTemplate);
    if (const auto& scene = Scene::current()) {
        // The scene holds the object strongly and `owner` points back weakly, so the two do not
        // keep each other alive.
        scene->objects.push_back(std::static_pointer_cast<SceneObject>(shared_from_this()));
        owner = scene;
    }
}

void SceneObject::OnUpdate() {
    if (status != LoadableStatus::Loading) return;
    if (!asset) return Finish("asset == null");
    // The template covers the upper half of the range: an asset progress of 0.4 gives 0.4 * 0.5 +
    // 0.5 = 0.7.
    progress = asset->progress * 0.5f + 0.5f;
    if (!asset->isDone()) return;
    const auto prefab = asset->Get<engine::NodeTemplate>();
    if (!prefab) return Finish("prefab == null");
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return Finish("no engine to instantiate " + pathOrURL);
    std::string error;
    gameObject = prefab->Instantiate(*engine, nullptr, error);
    if (!gameObject) return Finish(error);
    Attach();
    if (gameObject->activeSelf() != ActiveSelf) gameObject->SetActive(ActiveSelf);
    // Children added before the instance existed are attached now. One that already has a parent
    // node keeps it, whereas AddChild on a finished object moves the child in any case.
    for (const auto& child : children)
        if (!child->transformParent) child->SetTransformParent(gameObject.Get(), false);
    Finish();
}

// Moves the instance under `transformParent`, keeping its world position when asked to.
void SceneObject::Attach() {
    // Without an instance there is nothing to move; OnUpdate calls this again with the stored
    // settings once there is one.
    engine::Node* node = gameObject.Get();
    if (!node) return;
    // Read before SetParent, so the position held under the old parent can be put back afterwards.
    const engine::Vector3 world = node->position();
    engine::Node* target = transformParent.Get();
    node->SetParent(target);
    if (transformWorldPositionStays) node->SetPosition(world);  // through the parent's rotation and scale
}

void SceneObject::OnComplete() {
    // Taken out before the call, so it runs once and a new `completed` set from inside it is not
    // wiped. A moved-from std::function has an unspecified state, hence the explicit null.
    const auto callback = std::move(completed);
    completed = nullptr;
    if (callback) callback(*this);
}

void SceneObject::OnUnused() {
    IdleObjects().push_back(std::static_pointer_cast<SceneObject>(shared_from_this()));
}

void SceneObject::OnUnload() {
    if (gameObject) gameObject->engine().Destroy(gameObject.Get());
    gameObject.Reset();
    // Keeps this object alive while its scene, perhaps the last other holder, drops it.
    const auto self = shared_from_this();
    if (const auto scene = owner.lock()) std::erase(scene->objects, self);
    owner.reset();
    // Actions of an object that failed end the way they would have when run.
    for (const auto& [key, action] : std::map(actions)) {
        // The loop walks a copy of the map, so an action that changes `actions` as it ends cannot
        // break the iteration.
        if (error.empty())
            action->Cancel();
        else
            action->Finish("view not exists.");
    }
    actions.clear();
    // Also a copy, as releasing a child may touch `children`. A child whose load failed is
    // detached but not released.
    for (const auto& child : std::vector(children)) {
        child->parent.reset();
        if (child->error.empty()) child->Release();
    }
    children.clear();
    assets.Clear();
    asset.reset();
}

std::shared_ptr<SceneObjectAction> SceneObject::RunAction(Callback func, std::string key) {
    // Unnamed actions get "actions_0", "actions_1" and so on, so they do not replace one another.
    if (key.empty()) key = "actions_" + std::to_string(actionTimes++);
    if (const auto it = actions.find(key); it != actions.end()) {
        it->second->func = std::move(func);
        return it->second;
    }
    auto action = std::make_shared<SceneObjectAction>();
    action->func = std::move(func);
    action->key = key;
    action->sceneObject = std::static_pointer_cast<SceneObject>(shared_from_this());
    // Listed before Start, because the action's Update looks itself up here to leave the map.
    actions.emplace(key, action);
    action->Start();
    return action;
}

void SceneObject::RemoveAction(const std::string& key) {
    const auto it = actions.find(key);
    if (it == actions.end()) return;
    // The map may hold the last reference, so this copy keeps the action alive for Cancel.
    const auto action = it->second;
    actions.erase(it);
    action->Cancel();
}

void SceneObject::SetActive(bool active) {
    ActiveSelf = active;
    if (gameObject) gameObject->SetActive(active);
}

void SceneObject::SetTransformParent(engine::Node* transform, bool worldPositionStays) {
    transformParent = transform;
    transformWorldPositionStays = worldPositionStays;
    Attach();
}

void SceneObject::AddChild(const std::shared_ptr<SceneObject>& child) {
    if (!child || child.get() == this || std::find(children.begin(), children.end(), child) != children.end())
        return;
    // The child leaves its old scene and parent before it is listed here, so only one holder is
    // left to release it.
    if (const auto scene = child->owner.lock()) std::erase(scene->objects, child);
    child->owner.reset();
    if (const auto previous = child->parent.lock()) std::erase(previous->children, child);
    child->parent = std::static_pointer_cast<SceneObject>(shared_from_this());
    children.push_back(child);
    if (gameObject) child->SetTransformParent(gameObject.Get(), false);
}

void SceneObject::RemoveChild(const std::shared_ptr<SceneObject>& child) {
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    child->parent.reset();
    if (child->error.empty()) child->Release();
}

void SceneObject::UpdateSceneObjects() {
    WalkSliced(IdleObjects(), [](const std::shared_ptr<SceneObject>& object) {
        // An object still loading stays listed for a later walk. One that is in use again by then
        // is dropped from the list without being unloaded.
        if (!object->isDone()) return false;
        if (object->reference.unused()) object->Unload();
        return true;
    });
}

void SceneObject::ClearSceneObjects() {
    IdleObjects().clear();
}

}  // namespace Strata
