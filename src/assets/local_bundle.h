#pragma once
// A bundle read from a file on the device: built in (possibly inside the application package) or
// downloaded earlier. A downloaded bundle that fails to open is deleted with a warning naming it, and
// its location becomes the server's. Main thread only.
#include <memory>

#include "assets/bundle.h"

namespace Strata {

class LocalBundle : public Bundle {
  public:
    std::shared_ptr<engine::BundleLoad> request;  // the engine's load from file

    // Takes the bundle from the request at once (the engine completes it synchronously).
    std::string LoadImmediate() override;
    std::string_view typeName() const override { return "LocalBundle"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void DropRequests() override { request.reset(); }

  private:
    void FinishLoad(std::shared_ptr<engine::AssetBundle> bundle);
    void DeleteDamaged();
};

}  // namespace Strata
