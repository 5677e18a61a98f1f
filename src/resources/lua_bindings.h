#pragma once
// The resource front-end and the UI package manager for the scripts: ResManager.ResourceMgrEx and the
// global table ExUIPackage.
namespace lua {
class State;
}

namespace ResManager {

// Binds the classes in `state`. Main thread only.
void RegisterResourceBindings(lua::State& state);

}  // namespace ResManager
