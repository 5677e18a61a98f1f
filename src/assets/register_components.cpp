/*
 * Ties the names that scenes use to the classes and members behind them; changing a quoted string
 * would cut off scenes that carry the old one.
 */
#include "assets/register_components.h"

#include "assets/startup.h"
#include "assets/updater.h"
#include "engine/component_registry.h"

namespace Strata {

void RegisterComponents() {
    engine::ComponentRegistry::Register<Startup>("Startup")
        .Field("downloadURL", &Startup::downloadURL)
        .Field("autoUpdate", &Startup::autoUpdate)
        .Field("loggable", &Startup::loggable)
        .Field("keys", &Startup::keys)
        .Field("loadMode", &Startup::loadMode);
    engine::ComponentRegistry::Register<Updater>("Updater");
}

}  // namespace Strata
