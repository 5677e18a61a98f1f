#pragma once
// Loads an object template and makes one instance of it in the active scene.
//
// Reference counts (main thread only): the instantiation holds one reference on its template asset from
// Start() until its instance is gone. Destroy() destroys the instance at once and gives the reference
// back; an instance destroyed by other code is noticed by UpdateObjects() in a later frame, which then
// gives the reference back. Destroy() of a running instantiation cancels it ("User Cancelled"); the
// reference is given back by the clean-up.
#include <memory>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "assets/operation.h"
#include "engine/node.h"

namespace Strata {

class InstantiateObject : public Operation {
  public:
    std::shared_ptr<Asset> asset;         // the template
    std::string path;                     // asset path or short name of the template
    engine::Handle<engine::Node> result;  // the instance; reads empty once destroyed

    // Creates and starts an instantiation.
    static std::shared_ptr<InstantiateObject> InstantiateAsync(const std::string& path);

    void Start() override;
    void Update() override;
    void Destroy();
    std::string_view typeName() const override { return "InstantiateObject"; }

    // The clean-up step, after the operations: drops the finished instantiations whose instance is gone,
    // within the time slice.
    static void UpdateObjects();
    // Every instantiation started and not cleaned up yet.
    static const std::vector<std::shared_ptr<InstantiateObject>>& AllObjects();
    // Forgets them without giving anything back (tests).
    static void ClearObjects();
};

}  // namespace Strata
