#pragma once
// The engine classes that scripts run by the host use: the global tables Application, Time and Node, and
// the classes TextAsset and DataAsset.
namespace lua {
class State;
}

namespace engine {

// Binds the classes in `state`. Main thread only.
void RegisterEngineBindings(lua::State& state);

}  // namespace engine
