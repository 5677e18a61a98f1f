#pragma once
// Where the host's UI packages and start-up configuration assets are read from: an asset path gives its
// bytes or an error text. The resource front-end over the asset system hands the source in; until it
// does, nothing is set and every load fails with a logged error (asset paths name objects in bundles,
// so there is no folder to read them from directly). Main thread only.
#include <string>

#include "ui/package.h"

namespace host {

using UiAssetSource = ui::LoadFunction;

// Replaces the source; an empty one makes every later load fail.
void SetUiAssetSource(UiAssetSource source);
bool HasUiAssetSource();
// The asset's bytes through the source; without a source, an error (also logged).
ui::LoadedAsset LoadUiAsset(const std::string& assetPath);

}  // namespace host
