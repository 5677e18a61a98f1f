#pragma once
// The resource front-end for the scripts: ResManager.ResourceMgrEx.
namespace lua {
class State;
}

namespace ResManager {

// Binds the classes in `state`. Main thread only.
void RegisterResourceBindings(lua::State& state);

}  // namespace ResManager
