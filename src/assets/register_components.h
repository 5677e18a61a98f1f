#pragma once
// Registers the asset system's scene components with the engine's component registry, so scenes can
// carry them by name: "Startup" (fields downloadURL, autoUpdate, loggable, keys, loadMode) and "Updater".
namespace Strata {

void RegisterComponents();

}  // namespace Strata
