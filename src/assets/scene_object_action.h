#pragma once
// Work to run with a scene object once it has loaded (SceneObject::RunAction). It waits frame by frame,
// then calls `func` and leaves the object's actions, or fails with "view not exists." when the object
// failed or is gone. Main thread only.
#include <memory>
#include <string>

#include "assets/operation.h"
#include "assets/scene_object.h"

namespace Strata {

class SceneObjectAction : public Operation {
  public:
    SceneObject::Callback func;
    std::string key;
    std::weak_ptr<SceneObject> sceneObject;

    void Update() override;
    std::string_view typeName() const override { return "SceneObjectAction"; }
};

}  // namespace Strata
