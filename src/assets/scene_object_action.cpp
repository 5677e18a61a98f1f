/*
 * Polls the scene object on each update and runs the stored function once it has loaded.
 */
#include "assets/scene_object_action.h"

namespace Strata {

void SceneObjectAction::Update() {
    const auto object = sceneObject.lock();
    if (!object) return Finish("view not exists.");
    if (!object->isDone()) return;
    if (object->status != LoadableStatus::SuccessToLoad) return Finish("view not exists.");
    // Leaves the map before the callback runs, so RunAction with the same key inside it starts a
    // new action.
    if (const auto it = object->actions.find(key); it != object->actions.end() && it->second.get() == this)
        object->actions.erase(it);
    const auto callback = func;
    if (callback) callback(*object);
    Finish();
}

}  // namespace Strata
