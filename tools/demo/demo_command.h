#pragma once
// gamehost-demo: packs the demo content (version 1 into an application package, version 2 onto a
// folder of the update server), starts the local web service, update server and game server, points the
// game configuration at them and plays the package through the update to the login screen, showing on
// the terminal what a player would see. Tells when the login screen opened (from the program's start,
// less the fixed wait of the start-up notice) and ends with a summary of what the update changed and
// fetched.
#include "demo_options.h"

namespace demo {

int RunDemo(const DemoOptions& options);

}  // namespace demo
