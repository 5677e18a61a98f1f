#pragma once
// A scene object built from an object template: loads the template through its own preloader, makes one
// instance, and applies the settings made before or after (active flag, transform parent, children,
// actions to run once it is there).
//
//   auto view = SceneObject::LoadAsync("Assets/Prefabs/Hero.prefab");
//   view->RunAction([](SceneObject& o) { ... }, "show");
//
// Reference counts and ownership (main thread only): LoadAsync takes one reference, owned by the
// `current` scene, which the object joins and which releases it when it is unloaded. AddChild moves a
// child's reference from its scene to this object; RemoveChild and this object's unload give it back.
// A released object waits on the idle list and is unloaded in a later frame: its instance is
// destroyed, its actions cancelled, its children released and its template given back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/loadable.h"
#include "engine/node.h"

namespace Strata {

class Scene;
class SceneObjectAction;

class SceneObject : public Loadable {
  public:
    using Callback = std::function<void(SceneObject&)>;

    std::map<std::string, std::shared_ptr<SceneObjectAction>> actions;
    Assets assets;  // its own preloader (the template)
    std::vector<std::shared_ptr<SceneObject>> children;
    std::int32_t actionTimes = 0;  // counter of generated action names
    std::shared_ptr<Asset> asset;  // the template
    Callback completed;
    std::weak_ptr<Scene> owner;
    std::weak_ptr<SceneObject> parent;
    engine::Handle<engine::Node> transformParent;  // where to attach the instance; empty: a root
    bool transformWorldPositionStays = false;
    engine::Handle<engine::Node> gameObject;  // the instance
    bool ActiveSelf = true;

    // Creates the object and starts loading it in the current scene. Null with `error` naming
    // "assetPath" when the path is empty.
    static std::shared_ptr<SceneObject> LoadAsync(const std::string& assetPath, Callback completed = {},
                                                  std::string* error = nullptr);

    // Runs `func` with this object once it has loaded (an action fails with "view not exists." when the
    // load failed). An empty key becomes "actions_{n}"; a key already waiting gets the new `func` and
    // still runs once.
    std::shared_ptr<SceneObjectAction> RunAction(Callback func, std::string key = {});
    void RemoveAction(const std::string& key);
    void SetActive(bool active);
    void SetTransformParent(engine::Node* transform, bool worldPositionStays);
    void AddChild(const std::shared_ptr<SceneObject>& child);
    void RemoveChild(const std::shared_ptr<SceneObject>& child);

    // Idle step: unloads the idle objects that are done and still unused, within the time slice.
    static void UpdateSceneObjects();
    // Forgets the idle list without unloading (tests).
    static void ClearSceneObjects();

    std::string_view typeName() const override { return "SceneObject"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;
    void OnComplete() override;
    void OnUnused() override;

  private:
    void Attach();
};

}  // namespace Strata
