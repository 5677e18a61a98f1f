/*
 * Starts a web request when the bundle loads, polls it on each update while the status is Loading,
 * and finishes with the bundle read from memory or an error.
 */
#include "assets/web_bundle.h"

namespace Strata {

void WebBundle::OnLoad() {
    request = engine::WebRequest::Get(pathOrURL);
}

void WebBundle::OnUpdate() {
    if (status != LoadableStatus::Loading) return;
    if (!request) return Finish("request == null");
    progress = request->progress();
    if (!request->isDone()) return;
    if (!request->error().empty()) {
        Finish(request->error());
    } else {
        std::string error;
        FinishWith(engine::AssetBundle::LoadFromMemory(request->text(), pathOrURL, &error));
    }
    request.reset();
}

}  // namespace Strata
