#pragma once
// A scene kept in an asset bundle: its bundle and the bundles it depends on load first (Dependencies),
// then the engine builds the scene from the bundle's scene object. Unloading it unloads the dependency
// set, which gives the bundles' references back. Main thread only.
#include <memory>
#include <string>

#include "assets/dependencies.h"
#include "assets/scene.h"

namespace Strata {

class BundledScene : public Scene {
  public:
    std::shared_ptr<Dependencies> dependencies;

    // The registry's default scene factory: a BundledScene when an active manifest has the path, else a
    // Scene of the application's scene list.
    static std::shared_ptr<Scene> Create(const std::string& path, bool additive);

    std::string_view typeName() const override { return "BundledScene"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void OnUnload() override;

  private:
    void UpdateDependentLoading();
};

}  // namespace Strata
