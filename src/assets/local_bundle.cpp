/*
 * Opens a bundle file through the engine, either polled frame by frame in OnUpdate() or blocking
 * in LoadImmediate(). Both ways end in FinishLoad(), which settles the status and then deals with
 * a file that did not open.
 */
#include "assets/local_bundle.h"

#include <filesystem>

#include "assets/bundle_records.h"
#include "assets/versions.h"
#include "engine/engine_log.h"

namespace Strata {

void LocalBundle::OnLoad() {
    request = engine::AssetBundle::LoadFromFileAsync(pathOrURL);
}

void LocalBundle::OnUpdate() {
    if (status != LoadableStatus::Loading) return;
    // Without a request the start is tried once more before the load fails.
    if (!request) {
        OnLoad();
        if (!request) return Finish("request == null");
    }
    progress = request->progress();
    if (request->isDone()) FinishLoad(request->bundle());
}

std::string LocalBundle::LoadImmediate() {
    // A finished load must not pass FinishLoad() a second time.
    if (isDone()) return {};
    if (request) {
        FinishLoad(request->bundle());
    } else {
        std::string error;
        FinishLoad(engine::AssetBundle::LoadFromFile(pathOrURL, &error));
    }
    return {};
}

void LocalBundle::FinishLoad(std::shared_ptr<engine::AssetBundle> bundle) {
    // Noted before the move, which can leave the pointer empty and make a good load look failed.
    const bool failed = !bundle;
    FinishWith(std::move(bundle));
    if (failed) DeleteDamaged();
}

// A downloaded bundle that does not open is damaged: it goes, so the next update fetches it again.
// Built-in bundles are never touched.
void LocalBundle::DeleteDamaged() {
    if (Versions::DownloadDataPath.empty() || pathOrURL != Versions::GetDownloadDataPath(info.name)) return;
    std::error_code ec;
    // If no file was removed, the record and the location stay as they are.
    if (!std::filesystem::remove(pathOrURL, ec)) return;
    BundleRecords::Remove(info.name);
    Versions::SetBundlePathOrURl(info.name, Versions::GetDownloadURL(info.name));
    engine::EngineLog::Warning("Deleted damaged bundle " + info.name + " (" + pathOrURL +
                               "); the next update downloads it again");
}

}  // namespace Strata
