/*
 * Carries every kind of loadable from its first reference to its unloading. Load() counts and
 * queues an object, UpdateLoadables() polls the queue and sends finished objects through
 * Complete(), and Release() reports an object without references to its class through OnUnused().
 * The queue is one static list shared by the classes, which do their own work in the On... hooks.
 */
#include "assets/loadable.h"

#include "assets/asset.h"
#include "assets/bundle.h"
#include "assets/logger.h"
#include "assets/manifest_file.h"
#include "assets/raw_file.h"
#include "assets/scene.h"
#include "assets/scene_object.h"
#include "assets/sliced_walk.h"

namespace Strata {
namespace {

std::vector<std::shared_ptr<Loadable>>& LoadingList() {
    static std::vector<std::shared_ptr<Loadable>> list;
    return list;
}

}  // namespace

const char* LoadableStatusName(LoadableStatus status) {
    switch (status) {
        case LoadableStatus::Wait:
            return "Wait";
        case LoadableStatus::Loading:
            return "Loading";
        case LoadableStatus::DependentLoading:
            return "DependentLoading";
        case LoadableStatus::SuccessToLoad:
            return "SuccessToLoad";
        case LoadableStatus::FailedToLoad:
            return "FailedToLoad";
        case LoadableStatus::Unloaded:
            return "Unloaded";
        case LoadableStatus::CheckVersion:
            return "CheckVersion";
        case LoadableStatus::Downloading:
            return "Downloading";
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new status has no name.
    return "Unknown";
}

void Loadable::Load() {
    reference.Retain();
    // Queued even while already loading: two calls on a waiting object start it once but leave a
    // count of 2 and two entries. If it fails, each entry's Complete() gives one reference back,
    // which ends at 0.
    Add(shared_from_this());
    if (status != LoadableStatus::Wait) return;
    Logger::I("Load {0} {1}.", typeName(), pathOrURL);
    progress = 0;
    status = LoadableStatus::Loading;
    // Called after the status is set, so that a hook which finishes at once or moves to another
    // status is not overwritten.
    OnLoad();
}

void Loadable::Release() {
    // An extra release stops here; otherwise the count would go negative and OnUnused() would run
    // again for the same object.
    if (reference.count <= 0) {
        Logger::W("Release {0} {1}.", typeName(), pathOrURL);
        return;
    }
    if (keepAliveOnLoad) return;
    Logger::I("Release {0} {1}.", typeName(), pathOrURL);
    reference.Release();
    if (reference.count < 1) OnUnused();
}

void Loadable::Unload() {
    if (status == LoadableStatus::Unloaded) return;
    Logger::I("Unload {0} {1}.", typeName(), pathOrURL);
    // The hook still sees the status from before the unload.
    OnUnload();
    status = LoadableStatus::Unloaded;
}

void Loadable::Finish(std::string errorCode) {
    error = std::move(errorCode);
    // The text alone decides the outcome, so a failure must bring a non-empty error.
    status = error.empty() ? LoadableStatus::SuccessToLoad : LoadableStatus::FailedToLoad;
    progress = 1;
}

void Loadable::Complete() {
    if (status == LoadableStatus::FailedToLoad) {
        Logger::E("Unable to load {0} {1} with error: {2}", typeName(), pathOrURL, error);
        // Comes before OnComplete(), so the completion hook of a failed load can run with a count
        // of zero.
        Release();
    }
    OnComplete();
}

std::string Loadable::LoadImmediate() {
    return std::string(typeName()) + " cannot load synchronously";
}

void Loadable::Add(std::shared_ptr<Loadable> loadable) {
    LoadingList().push_back(std::move(loadable));
}

const std::vector<std::shared_ptr<Loadable>>& Loadable::Loading() {
    return LoadingList();
}

void Loadable::ClearAll() {
    LoadingList().clear();
    Asset::ClearAssets();
    Scene::ClearScenes();
    SceneObject::ClearSceneObjects();
    Bundle::ClearBundles();
    RawFile::ClearRawFiles();
    ManifestFile::ClearFiles();
}

void Loadable::UpdateLoadables() {
    const bool finished = WalkSliced(LoadingList(), [](const std::shared_ptr<Loadable>& item) {
        item->Update();
        if (!item->isDone()) return false;
        item->Complete();
        return true;
    });
    // When the time slice ends inside the queue, unloading waits for a later frame; running loads
    // go first.
    if (!finished) return;
    Asset::UpdateAssets();
    Scene::UpdateScenes();
    SceneObject::UpdateSceneObjects();
    Bundle::UpdateBundles();
    RawFile::UpdateRawFiles();
    ManifestFile::UpdateFiles();
}

}  // namespace Strata
