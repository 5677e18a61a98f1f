#include "assets/local_bundle.h"

namespace Strata {

void LocalBundle::OnLoad() {
    request = engine::AssetBundle::LoadFromFileAsync(pathOrURL);
}

void LocalBundle::OnUpdate() {
    if (status != LoadableStatus::Loading) return;
    if (!request) {
        OnLoad();
        if (!request) return Finish("request == null");
    }
    progress = request->progress();
    if (request->isDone()) FinishWith(request->bundle());
}

std::string LocalBundle::LoadImmediate() {
    if (isDone()) return {};
    if (request) {
        FinishWith(request->bundle());
    } else {
        std::string error;
        FinishWith(engine::AssetBundle::LoadFromFile(pathOrURL, &error));
    }
    return {};
}

}  // namespace Strata
