/*
 * Takes an instantiation from a path to a live node and on to its clean-up. Start() requests the
 * template and enters the operation in a static list, Update() polls the load and creates the
 * instance, and UpdateObjects() later drops the entry through Destroy(). The list shares
 * ownership, so an operation lives on even when its caller keeps no pointer.
 */
#include "assets/instantiate_object.h"

#include "assets/sliced_walk.h"
#include "engine/engine.h"

namespace Strata {
namespace {

std::vector<std::shared_ptr<InstantiateObject>>& Objects() {
    static std::vector<std::shared_ptr<InstantiateObject>> objects;
    return objects;
}

}  // namespace

std::shared_ptr<InstantiateObject> InstantiateObject::InstantiateAsync(const std::string& path) {
    auto operation = std::make_shared<InstantiateObject>();
    operation->path = path;
    operation->Start();
    return operation;
}

void InstantiateObject::Start() {
    // Once the status has left Idle, another pass would request the template again and list the
    // operation twice.
    if (status != OperationStatus::Idle) return;
    Operation::Start();
    asset = Asset::LoadAsync(path, engine::AssetType::NodeTemplate);
    Objects().push_back(std::static_pointer_cast<InstantiateObject>(shared_from_this()));
}

void InstantiateObject::Update() {
    if (!asset) return Finish("asset == null");
    progress = asset->progress;
    if (!asset->isDone()) return;
    if (asset->status == LoadableStatus::FailedToLoad)
        return Finish("asset.status == LoadableStatus.LoadFailed");
    const auto prefab = asset->Get<engine::NodeTemplate>();
    if (!prefab) return Finish("asset.asset == null");
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return Finish("no engine to instantiate " + path);
    std::string error;
    result = prefab->Instantiate(*engine, nullptr, error);
    Finish(result ? std::string() : error);
}

void InstantiateObject::Destroy() {
    // Cancelling releases nothing here: the operation is now done without a result, so the next
    // UpdateObjects() walk calls Destroy() again and gets past this line.
    if (!isDone()) return Finish("User Cancelled");
    if (status == OperationStatus::Success && result) result->engine().DestroyImmediate(result.Get());
    result.Reset();
    // A failed load has already given its reference back in Loadable::Complete(), so only an asset
    // without an error is released.
    if (asset && asset->error.empty()) asset->Release();
    asset.reset();
}

void InstantiateObject::UpdateObjects() {
    WalkSliced(Objects(), [](const std::shared_ptr<InstantiateObject>& operation) {
        // A failed or cancelled operation has no result either, so it leaves by the same test as
        // one whose instance was destroyed.
        if (!operation->isDone() || operation->result) return false;
        operation->Destroy();
        return true;
    });
}

const std::vector<std::shared_ptr<InstantiateObject>>& InstantiateObject::AllObjects() {
    return Objects();
}

void InstantiateObject::ClearObjects() {
    Objects().clear();
}

}  // namespace Strata
