#include "app/wiring.h"

#include "diag/q_log.h"
#include "startup/components.h"
#include "startup/start_up_command.h"

namespace app {

void RegisterAllComponents() {
    host::RegisterDiagComponents();
    host::RegisterStartupComponents();
    host::InstallStartUpCommand();
}

}  // namespace app
