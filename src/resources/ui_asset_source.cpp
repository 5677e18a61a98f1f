/*
 * Routes each UI asset read through one replaceable process-wide callable, and turns a missing
 * source or a thrown std::exception into a logged error text.
 */
#include "resources/ui_asset_source.h"

#include <exception>

#include "engine/engine_log.h"

namespace host {

namespace {
UiAssetSource& Source() {
    // Built on first use, so it exists even when called during another file's static
    // initialisation.
    static UiAssetSource source;
    return source;
}
}  // namespace

void SetUiAssetSource(UiAssetSource source) {
    Source() = std::move(source);
}

bool HasUiAssetSource() {
    return static_cast<bool>(Source());
}

ui::LoadedAsset LoadUiAsset(const std::string& assetPath) {
    if (!Source()) {
        std::string error = "no UI asset source is set to load " + assetPath;
        engine::EngineLog::Error(error);
        return {"", std::move(error)};
    }
    try {
        return Source()(assetPath);
    } catch (const std::exception& e) {
        std::string error = assetPath + ": " + e.what();
        engine::EngineLog::Error(error);
        return {"", std::move(error)};
    }
}

}  // namespace host
