#pragma once

namespace app {

// `gamehost api --markdown`: prints the reference of every module, class, member and enum bound in the
// host's Lua state (lua/api_reference.h) on stdout; docs/lua-api.md is this output.
int PrintApiReference();

}  // namespace app
