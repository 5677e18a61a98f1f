#include "assets/loadable.h"

#include "assets/logger.h"
#include "assets/manifest_file.h"
#include "assets/updater.h"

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
    return "Unknown";
}

void Loadable::Load() {
    reference.Retain();
    Add(shared_from_this());
    if (status != LoadableStatus::Wait) return;
    Logger::I("Load {0} {1}.", typeName(), pathOrURL);
    progress = 0;
    status = LoadableStatus::Loading;
    OnLoad();
}

void Loadable::Release() {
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
    OnUnload();
    status = LoadableStatus::Unloaded;
}

void Loadable::Finish(std::string errorCode) {
    error = std::move(errorCode);
    status = error.empty() ? LoadableStatus::SuccessToLoad : LoadableStatus::FailedToLoad;
    progress = 1;
}

void Loadable::Complete() {
    if (status == LoadableStatus::FailedToLoad) {
        Logger::E("Unable to load {0} {1} with error: {2}", typeName(), pathOrURL, error);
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

void Loadable::UpdateLoadables() {
    auto& loading = LoadingList();
    // Update and Complete may queue more objects, so the list is walked by position.
    for (std::size_t i = 0; i < loading.size();) {
        if (Updater::busy()) return;
        const std::shared_ptr<Loadable> item = loading[i];
        item->Update();
        if (!item->isDone()) {
            ++i;
            continue;
        }
        loading.erase(loading.begin() + static_cast<std::ptrdiff_t>(i));
        item->Complete();
    }
    // Idle objects, class by class: assets, scenes, scene objects, bundles and raw files come before the
    // manifest files as those classes are added.
    ManifestFile::UpdateFiles();
}

}  // namespace Strata
