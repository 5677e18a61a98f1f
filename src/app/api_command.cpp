/*
 * Opens a script host with default options and writes the Markdown built from its Lua state to
 * stdout, or returns kExitBadInput when the host cannot open.
 */
#include "app/api_command.h"

#include <cstdio>
#include <string>

#include "app/run_game.h"
#include "app/script_host.h"
#include "lua/api_reference.h"

namespace app {

int PrintApiReference() {
    ScriptHost host({});
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "gamehost: %s\n", error.c_str());
        return kExitBadInput;
    }
    const std::string reference = lua::ApiReferenceMarkdown(host.state());
    std::fwrite(reference.data(), 1, reference.size(), stdout);
    return 0;
}

}  // namespace app
