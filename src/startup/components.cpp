/*
 * Ties the start-up component classes to the names they are registered under, and for Main also
 * one field to its name.
 */
#include "startup/components.h"

#include "engine/component_registry.h"
#include "startup/download_view.h"
#include "startup/game_manager.h"
#include "startup/main.h"

namespace host {

void RegisterStartupComponents() {
    // These strings are what scenes refer to, so they must stay in step with them.
    engine::ComponentRegistry::Register<Main>("Main").Field("_healthTipsShowTime",
                                                            &Main::_healthTipsShowTime);
    engine::ComponentRegistry::Register<GameManager>("GameManager");
    engine::ComponentRegistry::Register<DownloadView>("DownloadView");
}

}  // namespace host
